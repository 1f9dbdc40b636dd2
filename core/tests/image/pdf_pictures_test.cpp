#include "lumograph/image/pdf_pictures.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>

#include "cairo/page_image_impl.h"
#include "lumograph/image/photo_images.h"
#include "support/photo_fixtures.h"
#include "support/test_images.h"

namespace lumograph {
namespace {

using testing::PhotoFixture;
using testing::TemporaryDirectory;
using testing::writePhoto;

constexpr int indexPixels = 40;
constexpr double indexQuality = 0.70;

std::vector<std::uint8_t> jpegOf(const PageImage& image) {
    const unsigned char* data = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(image.impl().surface.get(), CAIRO_MIME_TYPE_JPEG, &data, &length);
    return std::vector<std::uint8_t>(data, data + length);
}

PixelSize sizeOf(int width, int height) { return PixelSize{width, height}; }

bool isRed(std::uint32_t argb) { return ((argb >> 16) & 0xFF) > 200 && (argb & 0xFF) < 60; }

// The picture's bytes decoded (the file's own bytes for a picture that is the file).
std::optional<Bitmap> decoded(const PdfPicture& picture, const std::filesystem::path& file) {
    if (picture.wholeFile) return PhotoImages::image(testing::readFile(file));
    return PhotoImages::image(picture.jpeg);
}

// Where the fixture's red quarter shows: at the top left upright, at the top right once
// turned by orientation 6.
void expectRedCorner(const Bitmap& image, bool topRight, const std::string& what) {
    const int left = image.width / 8;
    const int right = image.width - 1 - image.width / 8;
    const int top = image.height / 8;
    EXPECT_TRUE(isRed(image.pixel(topRight ? right : left, top))) << what;
    EXPECT_FALSE(isRed(image.pixel(topRight ? left : right, top))) << what;
}

// Both pictures come from one decode: the page picture as pdfImage() makes it, the index
// picture resampled from it, each the right way up and at its size.
TEST(PdfPictures, PageAndIndexPictures) {
    struct Case {
        const char* name;
        PhotoFixture fixture;
        int pageMaxPixel;
        bool wholeFile;
        PixelSize page, index;
    };
    const std::vector<Case> cases = {
        {"upright.jpg", {400, 300, ".jpg", 0, false}, 400, true, {400, 300}, {40, 30}},
        {"shrunk.jpg", {400, 300, ".jpg", 0, false}, 200, false, {200, 150}, {40, 30}},
        {"turned.jpg", {400, 300, ".jpg", 6, false}, 400, false, {300, 400}, {30, 40}},
        {"p3.jpg", {400, 300, ".jpg", 0, true}, 400, false, {400, 300}, {40, 30}},
        {"picture.png", {300, 200, ".png", 0, false}, 1000, false, {300, 200}, {40, 27}},
    };
    TemporaryDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writePhoto(dir / c.name, c.fixture));
        std::optional<PdfPictures> pictures =
            PhotoImages::pdfPictures(dir / c.name, c.pageMaxPixel, 0.80, indexPixels, indexQuality);
        ASSERT_TRUE(pictures);
        EXPECT_EQ(pictures->page.wholeFile, c.wholeFile);
        EXPECT_EQ(pictures->page.jpeg.empty(), c.wholeFile);
        EXPECT_EQ(sizeOf(pictures->page.width, pictures->page.height), c.page);
        EXPECT_FALSE(pictures->index.wholeFile);
        EXPECT_EQ(sizeOf(pictures->index.width, pictures->index.height), c.index);

        const bool topRight = c.fixture.orientation == 6;
        std::optional<Bitmap> page = decoded(pictures->page, dir / c.name);
        std::optional<Bitmap> index = decoded(pictures->index, dir / c.name);
        ASSERT_TRUE(page && index);
        EXPECT_EQ(sizeOf(page->width, page->height), c.page);
        EXPECT_EQ(sizeOf(index->width, index->height), c.index);
        expectRedCorner(*page, topRight, "page picture");
        expectRedCorner(*index, topRight, "index picture");

        // The page picture is exactly what the one-picture loader makes.
        std::optional<PageImage> alone = PhotoImages::pdfImage(dir / c.name, c.pageMaxPixel, 0.80);
        ASSERT_TRUE(alone);
        const std::vector<std::uint8_t> own = c.wholeFile ? testing::readFile(dir / c.name) : pictures->page.jpeg;
        EXPECT_EQ(jpegOf(*alone), own);
    }
}

// The index picture made from the page decode differs from a thumbnail of the original by
// resampling alone: every pixel within a few levels.
TEST(PdfPictures, IndexPictureMatchesDirectThumbnail) {
    TemporaryDirectory dir;
    ASSERT_TRUE(writePhoto(dir / "turned.jpg", {400, 300, ".jpg", 6, false}));
    std::optional<PdfPictures> pictures = PhotoImages::pdfPictures(dir / "turned.jpg", 200, 0.80, indexPixels, 1.0);
    ASSERT_TRUE(pictures);
    std::optional<Bitmap> index = PhotoImages::image(pictures->index.jpeg);
    std::optional<Bitmap> direct = PhotoImages::thumbnail(dir / "turned.jpg", indexPixels);
    ASSERT_TRUE(index && direct);
    ASSERT_EQ(index->width, direct->width);
    ASSERT_EQ(index->height, direct->height);
    long total = 0;
    for (int y = 0; y < index->height; ++y) {
        for (int x = 0; x < index->width; ++x) {
            for (int shift : {0, 8, 16}) {
                total += std::abs(static_cast<int>((index->pixel(x, y) >> shift) & 0xFF) -
                                  static_cast<int>((direct->pixel(x, y) >> shift) & 0xFF));
            }
        }
    }
    EXPECT_LT(static_cast<double>(total) / (index->width * index->height * 3), 6.0);
}

// A missing file, a file that is not a picture, or a JPEG whose data cannot be decoded
// gives no pictures at all.
TEST(PdfPictures, Unreadable) {
    TemporaryDirectory dir;
    testing::writeFile(dir / "text.jpg", std::string_view("not a picture"));
    ASSERT_TRUE(writePhoto(dir / "cut.jpg", {400, 300, ".jpg", 0, false}));
    std::vector<std::uint8_t> cut = testing::readFile(dir / "cut.jpg");
    cut.resize(200);  // the header's start only: no frame, no scan
    testing::writeFile(dir / "cut.jpg", cut);
    for (const char* name : {"missing.jpg", "text.jpg", "cut.jpg"}) {
        EXPECT_FALSE(PhotoImages::pdfPictures(dir / name, 400, 0.80, indexPixels, indexQuality)) << name;
    }
}

}  // namespace
}  // namespace lumograph
