/*
 * Checks the wording SidebarTexts produces for photo rows, badges, section headers, the report
 * card and the photo count. The functions take a report, a photo or plain numbers and return text,
 * so the tests mostly build a small report, change it and compare strings. Only the title cases
 * need a model, because a photo's number comes from the layout the model keeps for its report.
 */
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "model_fixture.h"
#include "sidebar_texts.h"

namespace lumograph::app {
namespace {

using namespace lumograph::app::testing;

// 2026-03-14 09:05:00 as a camera reading stored as UTC.
constexpr double captured = 1773479100.0 - DateTime::unixOffset;

// One row of the title table. The arrange function edits a fresh report of three photos; photo is
// a test number counted from 1, so number 1 is r.photos[0]. The captioned flag tells whether the
// title is the photo's own caption.
struct TitleCase {
    const char* what;
    std::function<void(Report&)> arrange;
    int photo;
    const char* title;
    bool captioned;
};

// The title rules in order: own caption, the before photo's caption with " (after)", the
// number of the item (the pair's for both its photos), the file name.
TEST(SidebarTexts, PhotoTitles) {
    // Numbers count items, and a pair is one item. With photos 2 and 3 paired, photo 1 is item 1
    // and the pair is item 2, so both read "Photo 2". With 1 and 2 paired, the pair is item 1 and
    // photo 3 becomes "Photo 2".
    const std::vector<TitleCase> cases = {
        {"own caption", [](Report& r) { r.photos[0].caption = "Kitchen sink"; }, 1, "Kitchen sink", true},
        {"numbered", [](Report&) {}, 2, "Photo 2", false},
        {"after shows before's caption",
         [](Report& r) {
             r.photos[0].caption = "Leak";
             r.pairs.push_back({testID(1), testID(2)});
         },
         2, "Leak (after)", false},
        {"after with its own caption",
         [](Report& r) {
             r.photos[0].caption = "Leak";
             r.photos[1].caption = "Fixed";
             r.pairs.push_back({testID(1), testID(2)});
         },
         2, "Fixed", true},
        {"before without caption shows the pair's number",
         [](Report& r) { r.pairs.push_back({testID(2), testID(3)}); }, 2, "Photo 2", false},
        {"after without captions shows the pair's number",
         [](Report& r) { r.pairs.push_back({testID(2), testID(3)}); }, 3, "Photo 2", false},
        {"photo after a pair counts the pair once", [](Report& r) { r.pairs.push_back({testID(1), testID(2)}); }, 3,
         "Photo 2", false},
        {"a caption of spaces is a caption", [](Report& r) { r.photos[2].caption = "  "; }, 3, "  ", true},
    };
    for (const TitleCase& c : cases) {
        Report report = reportWithPhotos(3);
        c.arrange(report);
        // A new model for each case, so that no report or layout carries over from the one before.
        ModelFixture fixture(false);
        fixture.model->setReport(report);
        // Taken from the model's own report, so that photo, report and layout passed below belong
        // together.
        const ReportPhoto& photo = *fixture.model->report().photo(testID(c.photo));
        EXPECT_EQ(SidebarTexts::photoTitle(fixture.model->report(), fixture.model->layout(), photo),
                  QString::fromUtf8(c.title))
            << c.what;
        // Judged from the photo alone: a title borrowed from the before photo, such as "Leak
        // (after)", is not a caption, while one made of spaces is.
        EXPECT_EQ(SidebarTexts::titleIsCaption(photo), c.captioned) << c.what;
    }
}

// A photo the layout gives no number (its section does not exist) falls back to its file.
TEST(SidebarTexts, TitleWithoutNumberIsTheFileName) {
    Report report = reportWithPhotos(1);
    report.photos[0].originalName = "IMG_0042.HEIC";
    // An empty layout numbers nothing, and the photo has neither caption nor pair, so only the
    // last rule is left.
    const ReportLayout noLayout;
    EXPECT_EQ(SidebarTexts::photoTitle(report, noLayout, report.photos[0]), QStringLiteral("IMG_0042.HEIC"));
}

TEST(SidebarTexts, SubtitleIsTheCaptureTimeOrTheFileName) {
    const QByteArray before = qgetenv("LC_ALL");
    // Fixes the locale so that the English month name and the AM/PM clock do not depend on the
    // machine. The guard below puts the old value back however the test ends.
    qputenv("LC_ALL", "en_US.UTF-8");
    const auto restore = qScopeGuard([&] { qputenv("LC_ALL", before); });
    Report report = reportWithPhotos(1);
    // A copy, so the changes below reach photoSubtitle through its photo argument and leave the
    // report's own photo as it was.
    ReportPhoto photo = report.photos[0];
    photo.originalName = "DSC_1.jpg";
    EXPECT_EQ(SidebarTexts::photoSubtitle(report, photo), QStringLiteral("DSC_1.jpg"));
    // With a capture time set, the time replaces the file name, which is still there.
    photo.meta.captured = DateTime{captured};
    EXPECT_EQ(SidebarTexts::photoSubtitle(report, photo), QStringLiteral("Mar 14, 2026 9:05 AM"));
    // The report's clock setting wins over the 12-hour locale: 9:05 AM becomes 09:05.
    report.settings.clock24 = true;
    EXPECT_EQ(SidebarTexts::photoSubtitle(report, photo), QStringLiteral("Mar 14, 2026 09:05"));
}

TEST(SidebarTexts, Badges) {
    Report report = reportWithPhotos(3);
    // The order within the pair decides, not the order in the report: photo 2 is named first and
    // is "Before", although photo 1 comes earlier in the list.
    report.pairs.push_back({testID(2), testID(1)});
    EXPECT_EQ(SidebarTexts::pairBadge(report, *report.photo(testID(2))), QStringLiteral("Before"));
    EXPECT_EQ(SidebarTexts::pairBadge(report, *report.photo(testID(1))), QStringLiteral("After"));
    EXPECT_EQ(SidebarTexts::pairBadge(report, *report.photo(testID(3))), std::nullopt);
}

TEST(SidebarTexts, ReportCardAndCounts) {
    Report report = reportWithPhotos(0);
    report.settings.title = "";
    EXPECT_EQ(SidebarTexts::reportCardTitle(report), QStringLiteral("Untitled Report"));
    // Only a truly empty title gets the replacement text; spaces are kept as typed.
    report.settings.title = "   ";
    EXPECT_EQ(SidebarTexts::reportCardTitle(report), QStringLiteral("   "));
    // Without photos the page count passed in is not shown.
    EXPECT_EQ(SidebarTexts::reportCardDetail(report, 1), QStringLiteral("No photos yet"));
    report = reportWithPhotos(1);
    report.settings.perPage = PerPage::two;
    // The card and the section names keep the plural for one, while photoCount switches to "1
    // photo".
    EXPECT_EQ(SidebarTexts::reportCardDetail(report, 1), QStringLiteral("1 pages \u00B7 2 per page"));
    EXPECT_EQ(SidebarTexts::reportCardAccessibleName(1), QStringLiteral("Whole report, 1 pages"));
    EXPECT_EQ(SidebarTexts::photoCount(0), QStringLiteral("0 photos"));
    EXPECT_EQ(SidebarTexts::photoCount(1), QStringLiteral("1 photo"));
    EXPECT_EQ(SidebarTexts::photoCount(2), QStringLiteral("2 photos"));
    EXPECT_EQ(SidebarTexts::sectionAccessibleName(QStringLiteral("Kitchen"), 1), QStringLiteral("Section Kitchen, 1 photos"));
    EXPECT_EQ(SidebarTexts::sectionAccessibleName(QStringLiteral("Attic"), 0), QStringLiteral("Section Attic, 0 photos"));
}

}  // namespace
}  // namespace lumograph::app
