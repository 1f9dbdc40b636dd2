#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
}  // namespace lumograph::app
