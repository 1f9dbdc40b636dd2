#include <gtest/gtest.h>

#include <cstring>

#include "model_fixture.h"
#include "picture_cache.h"

namespace lumograph::app {
namespace {

// A small opaque picture whose pixels all carry `tone`.
Bitmap toned(std::uint8_t tone) {
    Bitmap picture = *Bitmap::make(20, 15);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.pixels.get() + y * picture.stride);
        for (int x = 0; x < picture.width; ++x) row[x] = 0xFF000000u | (tone << 16) | (std::uint32_t(x) << 8) | std::uint32_t(y);
    }
    return picture;
}

// Decoded pictures stay within the budget, the least recently used going first; what was
// handed out keeps its pixels after the cache let it go; decoded images are their own.
TEST(PictureCache, KeepsTheRecentWithinItsBudget) {
    const std::size_t pictureBytes = 20 * 4 * 15;
    PictureCache cache(4 * pictureBytes);
    std::vector<ImageRef> images;
    for (std::uint8_t tone = 0; tone < 10; ++tone) {
        images.push_back(StoredImage::packing(toned(tone)));
        ASSERT_TRUE(images.back() && !images.back()->page);
    }
    const std::optional<PageImage> first = cache.picture(images[0]);
    ASSERT_TRUE(first);
    for (const ImageRef& image : images) {
        ASSERT_TRUE(cache.picture(image));
        EXPECT_LE(cache.bytes(), 4 * pictureBytes);
    }
    EXPECT_FALSE(cache.ready(images[0]));
    EXPECT_TRUE(cache.ready(images[9]));
    EXPECT_TRUE(cache.ready(images[6]));
    EXPECT_FALSE(cache.ready(images[5]));
    const Bitmap expected = toned(0);
    for (int y = 0; y < 15; ++y) {
        EXPECT_EQ(std::memcmp(first->pixels() + y * first->stride(), expected.pixels.get() + y * expected.stride, 80), 0);
    }

    const ImageRef decoded = StoredImage::make(toned(3));
    EXPECT_EQ(cache.ready(decoded)->pixels(), decoded->page->pixels());
    EXPECT_EQ(cache.picture(decoded)->pixels(), decoded->page->pixels());
    EXPECT_FALSE(cache.picture(nullptr));
}

// Distinct references to the same packed picture, each decoded on its own.
std::vector<ImageRef> packedCopies(std::size_t count) {
    const ImageRef packed = StoredImage::packing(toned(7));
    std::vector<ImageRef> images;
    for (std::size_t i = 0; i < count; ++i) images.push_back(StoredImage::fromPacked(packed->packed));
    return images;
}

// A newer list of wanted pictures takes the place of the older: of those asked for first,
// only the few already being decoded are decoded; the newer all are, and each is announced.
TEST(PreparedPictures, ANewerListReplacesTheOlder) {
    testing::ModelFixture fixture(false);
    AppModel& model = *fixture.model;
    const std::vector<ImageRef> first = packedCopies(40);
    const std::vector<ImageRef> second = packedCopies(3);
    int prepared = 0;
    QObject::connect(&model, &AppModel::picturesPrepared, [&] { ++prepared; });
    model.preparePictures(first);
    model.preparePictures(second);
    const auto ready = [&](const std::vector<ImageRef>& images) {
        return std::count_if(images.begin(), images.end(), [&](const ImageRef& image) { return model.readyPicture(image).has_value(); });
    };
    ASSERT_TRUE(testing::waitUntil([&] { return ready(second) == 3; }));
    testing::spin(100);
    EXPECT_LE(ready(first), 4);
    EXPECT_GT(ready(first), 0);
    EXPECT_EQ(prepared, ready(first) + 3);

    // Ready pictures are not asked for again.
    model.preparePictures(second);
    testing::spin(50);
    EXPECT_EQ(prepared, ready(first) + 3);
}

// A kept thumbnail whose file and copy are both gone fails once and is never tried again,
// so that a row showing it does not ask for it without end.
TEST(PreparedPictures, OneThatCannotBeReadIsNotTriedAgain) {
    testing::ModelFixture fixture(false);
    AppModel& model = *fixture.model;
    const ImageRef gone = StoredImage::kept(fixture.originals() / "gone.jpg", 40, 30);
    int prepared = 0;
    QObject::connect(&model, &AppModel::picturesPrepared, [&] { ++prepared; });
    EXPECT_FALSE(model.pictureFailed(gone));
    model.preparePictures({gone});
    ASSERT_TRUE(testing::waitUntil([&] { return prepared == 1; }));
    EXPECT_TRUE(model.pictureFailed(gone));
    EXPECT_FALSE(model.readyPicture(gone));
    model.preparePictures({gone});
    testing::spin(50);
    EXPECT_EQ(prepared, 1);
}

}  // namespace
}  // namespace lumograph::app
