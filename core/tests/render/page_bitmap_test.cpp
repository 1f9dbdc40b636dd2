#include <gtest/gtest.h>

#include "lumograph/image/photo_images.h"
#include "lumograph/layout/paginator.h"
#include "lumograph/render/report_renderer.h"
#include "render_fixtures.h"
#include "support/photo_fixtures.h"
#include "support/scratch_files.h"

namespace lumograph {
namespace {

using testing::blue;
using testing::green;
using testing::markedImage;
using testing::probe;
using testing::red;
using testing::testID;
using testing::testPhoto;
using testing::testSection;

constexpr std::uint32_t opaqueRed = 0xFFFF0000;
constexpr std::uint32_t opaqueBlue = 0xFF0000FF;
constexpr std::uint32_t opaqueWhite = 0xFFFFFFFF;

bool isRed(std::uint32_t c) { return red(c) > 200 && green(c) < 60 && blue(c) < 60; }
bool isBlue(std::uint32_t c) { return blue(c) > 200 && red(c) < 60 && green(c) < 60; }

Report photoReport(int count, PerPage perPage) {
    ReportSettings s;
    s.perPage = perPage;
    s.includeCover = false;
    s.includeIndex = false;
    std::vector<ReportPhoto> photos;
    for (int i = 1; i <= count; ++i) photos.push_back(testPhoto(i, 1001));
    return Report{s, {testSection(1001, "Kitchen")}, photos, {}};
}

ReportContent contentFor(Report report, ImageProvider image = nullptr) {
    return ReportContent::make(std::move(report), {"ACME", "", std::nullopt}, std::nullopt, CaptionStyle{},
                               std::nullopt, "UTC", std::move(image));
}

// The colour at (fx, fy) of the page's first photo, as fractions of its drawn rectangle
// from its bottom-left corner.
std::uint32_t probePhoto(const Bitmap& bitmap, const ReportContent& content, const ReportPage& page, double fx,
                         double fy) {
    const Rect rect = Paginator::imageRects(page.slots[0].item, *content.report, page.slots[0].imageBox)[0].second;
    return probe(bitmap, content.layout->frame.size, rect.minX() + fx * rect.width, rect.minY() + fy * rect.height);
}

TEST(Bitmap, SizeFollowsWidth) {
    ReportContent content = contentFor(photoReport(1, PerPage::four));
    const ReportPage& page = content.layout->pages.at(0);
    auto bitmap = ReportRenderer::thumbnail(page, content, 600);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 600);
    EXPECT_EQ(bitmap->height, 776);
    EXPECT_GE(bitmap->stride, 600 * 4);

    auto tiny = ReportRenderer::thumbnail(page, content, 0);
    ASSERT_TRUE(tiny) << "width 0 must still give a bitmap, not a cairo error";
    EXPECT_EQ(tiny->width, 1);
    EXPECT_EQ(tiny->height, 1);
}

// Quarter turns go clockwise: the picture's top-left corner ends at the top right after one turn.
TEST(Bitmap, QuarterTurnsRotateClockwise) {
    struct Case {
        std::int64_t turns;
        bool topLeft, topRight, bottomRight, bottomLeft;
    };
    for (const Case& c : std::vector<Case>{{0, true, false, false, false},
                                           {1, false, true, false, false},
                                           {5, false, true, false, false},
                                           {2, false, false, true, false},
                                           {-1, false, false, false, true},
                                           {3, false, false, false, true}}) {
        Report r = photoReport(1, PerPage::one);
        r.photos[0].quarterTurns = c.turns;
        ReportContent content = contentFor(r, [](const Uuid&) { return markedImage(40, 30, opaqueBlue, opaqueRed); });
        const ReportPage& page = content.layout->pages.at(0);
        auto bitmap = ReportRenderer::thumbnail(page, content, 612);
        ASSERT_TRUE(bitmap);
        auto at = [&](double fx, double fy) { return probePhoto(*bitmap, content, page, fx, fy); };
        EXPECT_EQ(isRed(at(0.25, 0.75)), c.topLeft) << c.turns;
        EXPECT_EQ(isRed(at(0.75, 0.75)), c.topRight) << c.turns;
        EXPECT_EQ(isRed(at(0.75, 0.25)), c.bottomRight) << c.turns;
        EXPECT_EQ(isRed(at(0.25, 0.25)), c.bottomLeft) << c.turns;
        EXPECT_TRUE(isBlue(at(0.25, 0.75)) || isBlue(at(0.75, 0.25))) << c.turns;
    }
}

// A photo prepared for a PDF (JPEG bytes the PDF embeds as they are, or a re-encoded
// JPEG) draws its picture into a bitmap too, not black or blank pixels.
TEST(Bitmap, PdfImagesDrawTheirPictures) {
    testing::TemporaryDirectory dir;
    ASSERT_TRUE(testing::writePhoto(dir / "photo.jpg", {400, 300, ".jpg", 0, false}));
    for (int maxPixel : {400, 200}) {  // passed through, re-encoded
        std::optional<PageImage> image = PhotoImages::pdfImage(dir / "photo.jpg", maxPixel, 0.92);
        ASSERT_TRUE(image);
        ReportContent content = contentFor(photoReport(1, PerPage::one), [&](const Uuid&) { return image; });
        const ReportPage& page = content.layout->pages.at(0);
        for (int pass = 0; pass < 2; ++pass) {  // the second draw of the same image too
            auto bitmap = ReportRenderer::thumbnail(page, content, 612);
            ASSERT_TRUE(bitmap);
            auto at = [&](double fx, double fy) { return probePhoto(*bitmap, content, page, fx, fy); };
            EXPECT_TRUE(isRed(at(0.25, 0.75))) << maxPixel << ": top left " << std::hex << at(0.25, 0.75);
            EXPECT_TRUE(isBlue(at(0.75, 0.25))) << maxPixel << ": bottom right " << std::hex << at(0.75, 0.25);
            EXPECT_TRUE(isBlue(at(0.75, 0.75))) << maxPixel << ": top right";
        }
    }
    // JPEG bytes that do not decode draw the placeholder.
    std::optional<PageImage> broken = PageImage::fromJpeg({0xFF, 0xD8, 0xFF, 0x00, 0x12}, 40, 30);
    ASSERT_TRUE(broken);
    ReportContent content = contentFor(photoReport(1, PerPage::one), [&](const Uuid&) { return broken; });
    const ReportPage& page = content.layout->pages.at(0);
    auto bitmap = ReportRenderer::thumbnail(page, content, 612);
    ASSERT_TRUE(bitmap);
    const Slot& slot = page.slots[0];
    std::uint32_t inside = probe(*bitmap, content.layout->frame.size, slot.imageBox.midX(), slot.imageBox.midY());
    EXPECT_NEAR(red(inside), 235, 2);  // placeholder 0.92
    EXPECT_NEAR(blue(inside), 240, 2);  // 0.94
}

// Header and footer rules appear only where the frame has them; a missing image draws the placeholder.
TEST(Bitmap, HeaderFooterAndPlaceholder) {
    for (bool header : {true, false}) {
        Report r = photoReport(1, PerPage::four);
        r.settings.showHeader = header;
        r.settings.showFooter = !header;
        ReportContent content = contentFor(r);
        const Size size = content.layout->frame.size;
        auto bitmap = ReportRenderer::thumbnail(content.layout->pages.at(0), content, 1224);
        ASSERT_TRUE(bitmap);
        // Rule colour (0.80, 0.82, 0.85) is 204, 209, 217.
        std::uint32_t headerRule = probe(*bitmap, size, 300, 36 + 720 - 34 + 1);
        std::uint32_t footerRule = probe(*bitmap, size, 300, 36 + 24 - 4);
        EXPECT_EQ(red(headerRule) < 250, header) << "header rule";
        EXPECT_EQ(red(footerRule) < 250, !header) << "footer rule";

        const Slot& slot = content.layout->pages[0].slots[0];
        std::uint32_t inside = probe(*bitmap, size, slot.imageBox.midX(), slot.imageBox.midY());
        EXPECT_NEAR(red(inside), 235, 2);  // placeholder 0.92
        EXPECT_NEAR(blue(inside), 240, 2);  // 0.94
    }
}

// A pair shows a dark BEFORE/AFTER plate at the top left of each picture.
TEST(Bitmap, PairBadges) {
    Report r = photoReport(2, PerPage::one);
    r.pairs = {{testID(1), testID(2)}};
    ReportContent content = contentFor(r, [](const Uuid&) { return markedImage(40, 30, opaqueWhite, opaqueWhite); });
    const ReportPage& page = content.layout->pages.at(0);
    auto bitmap = ReportRenderer::thumbnail(page, content, 1224);
    ASSERT_TRUE(bitmap);
    for (const auto& [id, rect] : Paginator::imageRects(page.slots[0].item, *content.report, page.slots[0].imageBox)) {
        // The plate starts 5 points in from the left and top edges and is 15.2 points high.
        std::uint32_t plate = probe(*bitmap, content.layout->frame.size, rect.minX() + 6.5, rect.maxY() - 5 - 14.5);
        EXPECT_LT(red(plate), 90);
        std::uint32_t clear = probe(*bitmap, content.layout->frame.size, rect.minX() + 3, rect.maxY() - 3);
        EXPECT_GT(red(clear), 240);
    }
}

// Index rows alternate white and striped; the first row of a page is never striped.
TEST(Bitmap, IndexStripes) {
    Report r = photoReport(3, PerPage::four);
    r.settings.includeIndex = true;
    ReportContent content = contentFor(r);
    const ReportPage& index = content.layout->pages.at(0);
    ASSERT_EQ(index.kind, ReportPage::Kind::index);
    auto bitmap = ReportRenderer::thumbnail(index, content, 1224);
    ASSERT_TRUE(bitmap);
    const Rect& c = content.layout->frame.content;
    const double top = c.maxY() - 54;
    const double x = c.minX() + 80;  // between the picture and the caption columns
    EXPECT_EQ(probe(*bitmap, content.layout->frame.size, x, top - 15), 0xFFFFFFFFu);
    EXPECT_NEAR(red(probe(*bitmap, content.layout->frame.size, x, top - 45)), 245, 1);
    EXPECT_EQ(probe(*bitmap, content.layout->frame.size, x, top - 75), 0xFFFFFFFFu);
}

// The cover carries the accent band and no header or footer, whatever the settings.
TEST(Bitmap, CoverBandWithoutHeader) {
    Report r = photoReport(1, PerPage::four);
    r.settings.includeCover = true;
    ReportContent content = contentFor(r);
    const Size size = content.layout->frame.size;
    auto bitmap = ReportRenderer::thumbnail(content.layout->pages.at(0), content, 612);
    ASSERT_TRUE(bitmap);
    std::uint32_t band = probe(*bitmap, size, 300, size.height - 5);
    EXPECT_NEAR(red(band), 26, 2);  // accent 0.10, 0.36, 0.52
    EXPECT_NEAR(blue(band), 133, 2);
    EXPECT_EQ(probe(*bitmap, size, 300, 36 + 720 - 34 + 1), 0xFFFFFFFFu) << "no header rule on the cover";
}

}  // namespace
}  // namespace lumograph
