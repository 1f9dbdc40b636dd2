/*
 * Checks the texts printed under a photo slot. A small report is turned into a ReportContent with
 * a fixed stamp template, and captionParts or stampLine is then asked about one item or photo. The
 * three texts of the result depend on each other: a missing caption lets the stamp or a standard
 * pair heading take the first place.
 */
#include <gtest/gtest.h>

#include "lumograph/render/report_renderer.h"
#include "render_fixtures.h"

namespace lumograph {
namespace {

using ReportRenderer::CaptionParts;
using testing::testID;
using testing::testPhoto;
using testing::testSection;

// The template yields lines such as "Kitchen #1 IMG_1": section, item number and file name without
// its extension.
ReportContent contentFor(Report report) {
    CaptionStyle style;
    style.templateText = "{section} #{number} {file}";
    return ReportContent::make(std::move(report), {}, std::nullopt, style, std::nullopt, "UTC", nullptr);
}

// What a slot prints under a single photo or a pair, from captions, stamps and notes.
TEST(CaptionParts, Table) {
    // An override that is not set means the stamp comes from the template, while an empty one
    // means no stamp at all.
    struct Case {
        const char* what;
        std::string captionA, noteA, captionB, noteB;
        std::optional<std::string> overrideA, overrideB;
        bool pair;
        CaptionParts expected;
    };
    // A single photo's note is passed on with its spaces, but the notes of a pair are trimmed and
    // joined by one space: "one" and " two " give "one two". An empty after stamp drops the word
    // After along with its gap.
    const std::vector<Case> cases = {
        {"caption present", " Sink \n", "leaks", "", "", {}, {}, false, {"Sink", "Kitchen #1 IMG_1", "leaks"}},
        {"blank caption: the stamp moves up", " \t", "  leaks ", "", "", {}, {}, false,
         {"Kitchen #1 IMG_1", "", "  leaks "}},
        {"empty own line and no caption", "", "", "", "", "", {}, false, {"", "", ""}},
        {"pair without captions", "", "", "", "", {}, {}, true,
         {"Before and after", "Before: Kitchen #1 IMG_1   After: Kitchen #1 IMG_2", ""}},
        {"pair takes the after caption when the before has none", "", "", " Tiles ", "", {}, {}, true,
         {"Tiles", "Before: Kitchen #1 IMG_1   After: Kitchen #1 IMG_2", ""}},
        {"pair with an empty after stamp", "Wall", "one", "", " two ", {}, "", true,
         {"Wall", "Before: Kitchen #1 IMG_1", "one two"}},
        {"pair notes both empty", "", " ", "", "\n", "x", "y", true, {"Before and after", "Before: x   After: y", ""}},
    };
    for (const Case& c : cases) {
        Report r{{}, {testSection(1001, "Kitchen")}, {testPhoto(1, 1001, "IMG_1.JPG"), testPhoto(2, 1001, "IMG_2.JPG")},
                 {}};
        r.photos[0].caption = c.captionA;
        r.photos[0].note = c.noteA;
        r.photos[0].stampOverride = c.overrideA;
        r.photos[1].caption = c.captionB;
        r.photos[1].note = c.noteB;
        r.photos[1].stampOverride = c.overrideB;
        // The pair must be in the report before the content is made, so that both photos share
        // number 1.
        if (c.pair) r.pairs = {{testID(1), testID(2)}};
        ReportContent content = contentFor(r);
        ReportItem item = c.pair ? ReportItem::pair(testID(1), testID(2)) : ReportItem::single(testID(1));
        EXPECT_EQ(ReportRenderer::captionParts(item, content), c.expected) << c.what;
    }
}

// The after photo of a pair is numbered with its before photo; a lost section reads empty.
TEST(CaptionParts, StampLineNumbersAndSections) {
    Report r{{}, {testSection(1001, "Kitchen")},
             {testPhoto(1, 1001, "a.jpg"), testPhoto(2, 1001, "b.jpg"), testPhoto(3, 1001, "c.jpg")},
             {{testID(2), testID(3)}}};
    // Photo 1 is item 1 and the pair of 2 and 3 is item 2, so photo 3 prints #2 and not #3.
    ReportContent content = contentFor(r);
    EXPECT_EQ(ReportRenderer::stampLine(testID(3), content), "Kitchen #2 c");
    // An id the report lacks gives empty texts, not an error.
    EXPECT_EQ(ReportRenderer::stampLine(testID(9), content), "");
    EXPECT_EQ(ReportRenderer::captionParts(ReportItem::single(testID(9)), content), CaptionParts{});

    // The content holds its report as const, so the change is made on a copy that then replaces
    // it.
    Report lost = *content.report;
    lost.photos[0].sectionID = testID(1077);
    content.report = std::make_shared<const Report>(std::move(lost));
    // The empty section leaves no leading space, and the number still prints.
    EXPECT_EQ(ReportRenderer::stampLine(testID(1), content), "#1 a");
}

}  // namespace
}  // namespace lumograph
