#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "elided_label.h"
#include "growing_text_edit.h"
#include "lumograph/captions/captions.h"
#include "model_fixture.h"
#include "photo_inspector.h"
#include "qt/wheel_test_support.h"

namespace lumograph::app::testing {
namespace {

// Whether the form row of `field` is shown.
bool rowShown(QWidget& inspector, QWidget* field) {
    for (QFormLayout* form : inspector.findChildren<QFormLayout*>()) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(field, &row, &role);
        if (row >= 0) return form->isRowVisible(row);
    }
    ADD_FAILURE() << "no row for " << field->objectName().toStdString();
    return false;
}

// Rooms: photos 1 to 4 (1 and 2 a before/after pair); Garden: photo 5.
Report roomsReport() {
    Report report = Report::make({}, {testSection(1000, "Rooms"), testSection(1001, "Garden")});
    for (int i = 1; i <= 4; ++i) report.photos.push_back(testPhoto(i, 1000));
    report.photos.push_back(testPhoto(5, 1001));
    report.pairs.push_back({testID(1), testID(2)});
    report.settings.captionTemplate = "{section} {number}";
    return report;
}

struct PhotoInspectorTest : ::testing::Test {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    std::unique_ptr<PhotoInspector> inspector;

    void SetUp() override {
        model.setReport(roomsReport());
        model.focus(testID(3));
        inspector = std::make_unique<PhotoInspector>(model);
        inspector->resize(330, 900);
        inspector->show();
        inspector->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(inspector.get()));
    }
    const ReportPhoto& photo(int n) const { return *model.report().photo(testID(n)); }
};

// Caption and note write their whole text on every keystroke and follow changes made
// elsewhere without moving the cursor; Return commits the caption, keeping the focus, and
// breaks the note's line.
TEST_F(PhotoInspectorTest, CaptionAndNoteWriteAndFollow) {
    struct Row {
        const char* name;
        std::string ReportPhoto::* field;
        bool returnBreaksLine;
    };
    const Row rows[] = {{"caption", &ReportPhoto::caption, false}, {"note", &ReportPhoto::note, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* field = child<GrowingTextEdit>(*inspector, row.name);
        field->setFocus();
        const std::int64_t revision = model.revision();
        QTest::keyClicks(field, "Ab");
        EXPECT_EQ(photo(3).*row.field, "Ab");
        EXPECT_EQ(model.revision(), revision + 2);  // one change per keystroke
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(photo(3).*row.field, row.returnBreaksLine ? "Ab\n" : "Ab");
        // Either way the field keeps the focus, and what is typed next goes on in it.
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(field));
        QTest::keyClicks(QApplication::focusWidget(), "c");
        EXPECT_EQ(photo(3).*row.field, row.returnBreaksLine ? "Ab\nc" : "Abc");
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(1);
        field->setTextCursor(cursor);
        model.update(testID(3), [&](ReportPhoto& p) { p.*row.field = p.*row.field; });  // an equal value
        EXPECT_EQ(field->textCursor().position(), 1);
        model.update(testID(3), [&](ReportPhoto& p) { p.*row.field = "From the sidebar"; });
        EXPECT_EQ(field->toPlainText(), QString("From the sidebar"));
    }
    // The focus moves: the fields show the other photo, and typing writes that one.
    model.focus(testID(5));
    EXPECT_EQ(child<GrowingTextEdit>(*inspector, "caption")->toPlainText(), QString());
    QTest::keyClicks(child<GrowingTextEdit>(*inspector, "caption"), "Z");
    EXPECT_EQ(photo(5).caption, "Z");
    EXPECT_EQ(photo(3).caption, "From the sidebar");
}

// The caption grows from one line to three, and the note from two to six.
TEST_F(PhotoInspectorTest, TextFieldsGrowWithTheirText) {
    auto* caption = child<GrowingTextEdit>(*inspector, "caption");
    auto* note = child<GrowingTextEdit>(*inspector, "note");
    const int captionOne = caption->height();
    const int noteTwo = note->height();
    EXPECT_LT(captionOne, noteTwo);
    model.setCaption(testID(3), "a\nb\nc\nd\ne");
    const int captionThree = caption->height();
    EXPECT_GT(captionThree, captionOne);
    EXPECT_EQ(captionThree, noteTwo + (noteTwo - captionOne));  // capped at three lines
    model.setNote(testID(3), "1\n2\n3\n4\n5\n6\n7\n8");
    EXPECT_EQ(note->height(), noteTwo + 4 * (noteTwo - captionOne));  // capped at six
}

// The own-line switch starts the own line from the automatic one, the field edits it
// (empty included), and turning it off brings the automatic line back.
TEST_F(PhotoInspectorTest, OwnLineSwitch) {
    auto* own = child<QCheckBox>(*inspector, "ownLine");
    auto* field = child<GrowingTextEdit>(*inspector, "stampOverride");
    auto* autoLine = child<QLabel>(*inspector, "autoLine");
    EXPECT_FALSE(own->isChecked());
    EXPECT_FALSE(rowShown(*inspector, field));
    EXPECT_TRUE(rowShown(*inspector, autoLine));
    EXPECT_EQ(autoLine->text(), QString("Rooms 2"));

    own->click();
    EXPECT_EQ(photo(3).stampOverride, std::optional<std::string>("Rooms 2"));
    EXPECT_TRUE(rowShown(*inspector, field));
    EXPECT_FALSE(rowShown(*inspector, autoLine));
    EXPECT_EQ(field->toPlainText(), QString("Rooms 2"));

    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(photo(3).stampOverride, std::optional<std::string>(""));
    EXPECT_TRUE(own->isChecked());
    QTest::keyClicks(field, "Mine");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(photo(3).stampOverride, std::optional<std::string>("Mine"));

    own->click();
    EXPECT_EQ(photo(3).stampOverride, std::nullopt);
    EXPECT_TRUE(rowShown(*inspector, autoLine));
    EXPECT_EQ(autoLine->text(), QString("Rooms 2"));

    // An empty automatic line shows a dash.
    model.editReport([](Report& r) { r.settings.captionTemplate = ""; });
    EXPECT_EQ(autoLine->text(), QString::fromUtf8("\u2014"));
}

// Choosing a section moves the photo alone to its end; a paired photo leaves its pair.
TEST_F(PhotoInspectorTest, SectionChoiceMovesThePhoto) {
    model.focus(testID(1));
    model.select({testID(1), testID(4)});
    auto* section = child<QComboBox>(*inspector, "section");
    ASSERT_EQ(section->count(), 2);
    EXPECT_EQ(section->itemText(1), QString("Garden"));
    EXPECT_EQ(section->currentIndex(), 0);
    section->activated(1);
    EXPECT_EQ(photo(1).sectionID, testID(1001));
    EXPECT_EQ(photo(4).sectionID, testID(1000));
    EXPECT_EQ(idsOf(model.report().orderedPhotos()).back(), testID(1));
    EXPECT_TRUE(model.report().pairs.empty());
    EXPECT_EQ(section->currentIndex(), 1);
    // A section that is not in the report: no choice shown.
    model.update(testID(1), [](ReportPhoto& p) { p.sectionID = testID(1999); });
    EXPECT_EQ(section->currentIndex(), -1);
    // Renamed elsewhere: the choice follows.
    model.renameSection(testID(1001), "Yard & shed");
    EXPECT_EQ(section->itemText(1), QString("Yard & shed"));
}

// Scrolling the panel with the wheel over "Section" scrolls it; the photo stays where it
// is, in its section and on the cover.
TEST_F(PhotoInspectorTest, TheWheelScrollsThePanelOverTheSectionChoice) {
    model.editReport([](Report& r) { r.settings.coverPhoto = testID(3); });
    inspector->resize(330, 250);
    const std::int64_t revision = model.revision();
    const int tried = lumograph::testing::expectWheelScrollsPanelOverEachControl(*inspector, [&](QWidget&) {
        EXPECT_EQ(model.revision(), revision);
        EXPECT_EQ(photo(3).sectionID, testID(1000));
    });
    EXPECT_EQ(tried, 1);
    EXPECT_EQ(model.report().settings.coverPhoto, testID(3));
}

// Which pair controls show and what they say, for each place the photo can be in.
TEST_F(PhotoInspectorTest, PairControlsTable) {
    struct Row {
        const char* what;
        int focus;
        std::vector<int> selection;
        bool pairShown, pairEnabled, partnerShown;
        const char* partnerLabel;
        const char* partnerTitle;
    };
    const Row rows[] = {
        {"before photo", 1, {1}, false, false, true, "Before, paired with", "photo-2.jpg"},
        {"after photo", 2, {2}, false, false, true, "After, paired with", "B && B"},
        {"single with a next photo", 3, {3}, true, true, false, "", ""},
        {"last photo", 5, {5}, true, false, false, "", ""},
        {"last photo, nothing selected", 5, {}, true, false, false, "", ""},
        {"last photo, two selected", 5, {3, 5}, true, true, false, "", ""},
        {"single, three selected", 3, {3, 4, 5}, true, true, false, "", ""},  // asks for two
    };
    model.setCaption(testID(1), "B & B");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        model.focus(testID(row.focus));
        PhotoIDs selection;
        for (int n : row.selection) selection.insert(testID(n));
        model.setSelection(selection);
        auto* pair = child<QPushButton>(*inspector, "pair");
        auto* partner = child<QPushButton>(*inspector, "partner");
        EXPECT_EQ(rowShown(*inspector, pair), row.pairShown);
        EXPECT_EQ(pair->isEnabled(), row.pairEnabled);
        EXPECT_EQ(rowShown(*inspector, partner), row.partnerShown);
        EXPECT_EQ(rowShown(*inspector, child<QWidget>(*inspector, "pairButtons")), row.partnerShown);
        if (row.partnerShown) {
            EXPECT_EQ(child<QLabel>(*inspector, "partnerLabel")->text(), QString(row.partnerLabel));
            EXPECT_EQ(partner->text(), QString(row.partnerTitle));
        }
    }
}

// Each pair control calls its operation; after "Unpair" the pair button comes back.
TEST_F(PhotoInspectorTest, PairControlsAct) {
    child<QPushButton>(*inspector, "pair")->click();
    ASSERT_EQ(model.report().pairs.size(), 2u);
    EXPECT_EQ(model.report().pairs.back(), (PhotoPair{testID(3), testID(4)}));
    child<QPushButton>(*inspector, "swapPair")->click();
    EXPECT_EQ(model.report().pairs.back(), (PhotoPair{testID(4), testID(3)}));
    child<QPushButton>(*inspector, "partner")->click();
    EXPECT_EQ(model.focusID(), testID(4));
    child<QPushButton>(*inspector, "unpair")->click();
    EXPECT_EQ(model.report().pairs.size(), 1u);
    EXPECT_TRUE(rowShown(*inspector, child<QPushButton>(*inspector, "pair")));
    EXPECT_FALSE(rowShown(*inspector, child<QPushButton>(*inspector, "partner")));
}

// A partner caption wider than the link ends in "…"; the whole caption is the tooltip and
// the accessible name. A short one shows whole, its "&" as itself.
TEST_F(PhotoInspectorTest, ThePartnerLinkShortensWithAnEllipsis) {
    const QString longCaption =
        QStringLiteral("Back lawn, bare patches near the fence line & the gate, reseeded in the spring");
    model.setCaption(testID(2), longCaption.toStdString());
    model.focus(testID(1));
    auto* partner = child<QPushButton>(*inspector, "partner");
    ASSERT_TRUE(waitUntil([&] { return partner->isVisible() && partner->width() > 0; }));
    const QString shown = partner->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(longCaption.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(partner->fontMetrics().horizontalAdvance(shown), partner->width());
    EXPECT_EQ(partner->toolTip(), longCaption);
    EXPECT_EQ(partner->accessibleName(), longCaption);

    // Wider, more of it shows.
    const int before = static_cast<int>(shown.size());
    inspector->resize(600, inspector->height());
    ASSERT_TRUE(waitUntil([&] { return partner->text().size() > before; }));

    model.setCaption(testID(2), "B & B");
    EXPECT_EQ(partner->text(), QString("B && B"));
    EXPECT_EQ(partner->accessibleName(), QString("B & B"));
    EXPECT_EQ(partner->toolTip(), QString("B & B"));
}

// The cover switch shows the cover photo the report prints and writes the cover choice.
TEST_F(PhotoInspectorTest, CoverSwitch) {
    auto* cover = child<QCheckBox>(*inspector, "useOnCover");
    model.editReport([](Report& r) { r.settings.coverShowsPhoto = false; });
    EXPECT_FALSE(cover->isChecked());
    // On while the cover shows no photo: the cover shows this one.
    const std::int64_t revision = model.revision();
    cover->click();
    EXPECT_EQ(model.report().settings.coverPhoto, testID(3));
    EXPECT_TRUE(model.report().settings.coverShowsPhoto);
    EXPECT_EQ(model.revision(), revision + 2);
    EXPECT_TRUE(cover->isChecked());
    // Off: no chosen photo, the cover falls back to the first photo.
    cover->click();
    EXPECT_EQ(model.report().settings.coverPhoto, std::nullopt);
    EXPECT_TRUE(model.report().settings.coverShowsPhoto);
    EXPECT_FALSE(cover->isChecked());
    // The first photo is the cover photo without a choice; turning it off leaves it on.
    model.focus(testID(1));
    EXPECT_TRUE(cover->isChecked());
    cover->click();
    EXPECT_EQ(model.report().settings.coverPhoto, std::nullopt);
    EXPECT_TRUE(cover->isChecked());
}

TEST_F(PhotoInspectorTest, CoverSwitchLeavesTheCoverPageAlone) {
    for (bool includeCover : {false, true}) {
        model.editReport([&](Report& r) { r.settings.includeCover = includeCover; });
        child<QCheckBox>(*inspector, "useOnCover")->click();
        child<QCheckBox>(*inspector, "useOnCover")->click();
        EXPECT_EQ(model.report().settings.includeCover, includeCover);
    }
}

// What was read from the file: fixed texts for missing values, optional rows left out.
TEST_F(PhotoInspectorTest, MetadataRows) {
    auto* taken = child<QLabel>(*inspector, "taken");
    auto* gps = child<QLabel>(*inspector, "gps");
    auto* size = child<QLabel>(*inspector, "size");
    EXPECT_EQ(taken->text(), QString("No date in the photo"));
    EXPECT_EQ(gps->text(), QString("No location in the photo"));
    EXPECT_EQ(size->text(), QString::fromUtf8("4000 \u00D7 3000 px"));
    EXPECT_FALSE(rowShown(*inspector, child<QLabel>(*inspector, "timeZone")));
    EXPECT_FALSE(rowShown(*inspector, child<QLabel>(*inspector, "camera")));
    EXPECT_FALSE(rowShown(*inspector, child<QLabel>(*inspector, "address")));
    EXPECT_EQ(child<ElidedLabel>(*inspector, "file")->fullText(), QString("photo-3.jpg"));

    model.update(testID(3), [](ReportPhoto& p) {
        p.meta.captured = DateTime::fromUnix(1792000000);  // 2026-10-14 ... UTC
        p.meta.offset = "+02:00";
        p.meta.gps = GPSPoint{48.858370, -2.294481, std::nullopt};
        p.meta.camera = "Pixel 8";
        p.meta.pixelWidth = 4032;
        p.meta.pixelHeight = 3024;
    });
    model.editReport([](Report& r) { r.settings.clock24 = true; });
    EXPECT_TRUE(taken->text().endsWith(" " + QString::fromStdString(Captions::formatTime(
                                                  *photo(3).meta.captured, true, ""))));
    EXPECT_EQ(child<QLabel>(*inspector, "timeZone")->text(), QString("UTC+02:00"));
    EXPECT_TRUE(rowShown(*inspector, child<QLabel>(*inspector, "timeZone")));
    EXPECT_EQ(gps->text(), QString::fromUtf8("48.85837\u00B0 N, 2.29448\u00B0 W"));
    EXPECT_TRUE(gps->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(child<QLabel>(*inspector, "camera")->text(), QString("Pixel 8"));
    EXPECT_EQ(size->text(), QString::fromUtf8("4032 \u00D7 3024 px"));  // no digit grouping

    auto* address = child<QLabel>(*inspector, "address");
    EXPECT_FALSE(rowShown(*inspector, address));  // lookup off
    model.editReport([](Report& r) { r.settings.lookUpAddresses = true; });
    EXPECT_TRUE(rowShown(*inspector, address));
    EXPECT_EQ(address->text(), QString("Not looked up yet"));
    // A lookup that stopped says so here too, not only in the pages' footer.
    model.setLookupStatus(QStringLiteral("Couldn't reach the map service. Coordinates are shown until it can."));
    EXPECT_EQ(address->text(), QString("Couldn't reach the map service. Coordinates are shown until it can."));
    model.setAddress(testID(3), "1 Rue <b>Cler</b>");
    EXPECT_EQ(address->text(), QString("1 Rue <b>Cler</b>"));
    EXPECT_EQ(address->textFormat(), Qt::PlainText);
}

TEST_F(PhotoInspectorTest, LongFileNameIsShortenedInTheMiddle) {
    model.update(testID(3), [](ReportPhoto& p) { p.originalName = std::string(200, 'x') + "_final.jpg"; });
    auto* file = child<ElidedLabel>(*inspector, "file");
    EXPECT_TRUE(file->text().endsWith("final.jpg"));
    EXPECT_TRUE(file->text().contains(QString::fromUtf8("\u2026")));
    EXPECT_LE(inspector->widget()->width(), 330);
}

TEST_F(PhotoInspectorTest, RemoveOnlyAsks) {
    child<QPushButton>(*inspector, "removeFromReport")->click();
    EXPECT_EQ(model.removeConfirm(), std::optional<PhotoIDs>(PhotoIDs{testID(3)}));
    EXPECT_EQ(model.report().photos.size(), 5u);
}

TEST_F(PhotoInspectorTest, PairHelpSaysCtrlClick) {
    EXPECT_EQ(child<QPushButton>(*inspector, "pair")->toolTip(),
              QString::fromUtf8("Or select two photos (Ctrl+click) and choose Photo \u203A Pair as Before and After "
                                "(Ctrl+B)"));
}

}  // namespace
}  // namespace lumograph::app::testing
