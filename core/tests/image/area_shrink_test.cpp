/*
 * Checks area averaging of interleaved 8-bit pictures, first the size chosen for the result and
 * then the bytes in it. The pixel tests go through one helper, which hands the source over in
 * bands of rows from top to bottom and reads the result after the last band. Small cases have
 * means worked out by hand; a larger picture is checked for exact flat colour, a kept mean and
 * independence from the band height.
 */
#include "image/area_shrink.h"

#include <gtest/gtest.h>

#include <random>

namespace lumograph {
namespace {

// Rows are taken as tightly packed, so `pixels` must hold width * height * bands bytes.
std::vector<std::uint8_t> shrunk(const std::vector<std::uint8_t>& pixels, PixelSize source, PixelSize target,
                                 int bands, int rowsPerBand) {
    AreaShrink shrink(source, target, bands);
    const auto stride = static_cast<std::ptrdiff_t>(source.width * bands);
    for (std::int64_t y = 0; y < source.height; y += rowsPerBand) {
        // The last band may be shorter: 251 rows in bands of 64 arrive as 64, 64, 64 and 59.
        const int count = static_cast<int>(std::min<std::int64_t>(rowsPerBand, source.height - y));
        shrink.addRows(pixels.data() + y * stride, stride, count);
    }
    return shrink.pixels();
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
std::vector<std::uint8_t> randomPixels(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(count);
    for (std::uint8_t& p : pixels) p = static_cast<std::uint8_t>(random() & 0xFF);
    return pixels;
}

TEST(AreaShrink, TargetSize) {
    struct Case {
        PixelSize source;
        int maxPixel;
        PixelSize target;
    };
    // The longer side is brought down to the limit and the other rounded: 200 * 40 / 300 = 26.7
    // gives 27. Neither side falls below 1, and a picture already within the limit is not
    // enlarged.
    const std::vector<Case> cases = {
        {{400, 300}, 40, {40, 30}},     {{300, 400}, 40, {30, 40}},    {{300, 200}, 40, {40, 27}},
        {{4032, 3024}, 160, {160, 120}}, {{30, 20}, 40, {30, 20}},      {{1000, 1}, 160, {160, 1}},
        {{1, 1000}, 160, {1, 160}},     {{7, 5}, 0, {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AreaShrink::targetSize(c.source, c.maxPixel), c.target)
            << c.source.width << "x" << c.source.height << " to " << c.maxPixel;
    }
}

// Each output pixel is the rounded mean of the area it covers; a source pixel split
// between two output pixels counts in each by the share it gives.
TEST(AreaShrink, MeansOfTheCoveredArea) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> pixels;
        PixelSize source, target;
        int bands;
        std::vector<std::uint8_t> expected;
    };
    // In the split case each output pixel covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and
    // (90 / 2 + 180) / 1.5 = 150. Halves round up: 255 / 2 = 127.5 gives 128.
    const std::vector<Case> cases = {
        {"blocks of two by two", {10, 20, 100, 101, 30, 40, 100, 100}, {4, 2}, {2, 1}, 1, {25, 100}},
        {"a pixel split in two", {0, 90, 180}, {3, 1}, {2, 1}, 1, {30, 150}},
        {"down as across", {0, 90, 180}, {1, 3}, {1, 2}, 1, {30, 150}},
        {"bands kept apart", {255, 0, 0, 0, 0, 255}, {2, 1}, {1, 1}, 3, {128, 0, 128}},
        {"the same size", {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1}, {2, 1}, 4, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shrunk(c.pixels, c.source, c.target, c.bands, 1), c.expected) << c.what;
    }
}

// A flat colour stays exact, the mean of a whole picture is kept whatever the factor, and
// the result does not depend on how the rows arrive.
TEST(AreaShrink, FlatColourMeanAndBands) {
    // The target is 160 x 101, so neither side shrinks by a whole factor and source pixels are
    // split both across and down.
    const PixelSize source{397, 251};
    const PixelSize target = AreaShrink::targetSize(source, 160);
    const auto count = static_cast<std::size_t>(source.width * source.height * 3);

    std::vector<std::uint8_t> flat(count);
    for (std::size_t i = 0; i < count; i += 3) flat[i] = 12, flat[i + 1] = 200, flat[i + 2] = 77;
    const std::vector<std::uint8_t> flatSmall = shrunk(flat, source, target, 3, 16);
    ASSERT_EQ(flatSmall.size(), static_cast<std::size_t>(target.width * target.height * 3));
    for (std::size_t i = 0; i < flatSmall.size(); i += 3) {
        ASSERT_EQ((std::vector<int>{flatSmall[i], flatSmall[i + 1], flatSmall[i + 2]}), (std::vector<int>{12, 200, 77}));
    }

    const std::vector<std::uint8_t> noise = randomPixels(count, 7);
    const std::vector<std::uint8_t> small = shrunk(noise, source, target, 3, 1);
    for (int rowsPerBand : {7, 64, 251}) {
        EXPECT_EQ(shrunk(noise, source, target, 3, rowsPerBand), small) << rowsPerBand << " rows at a time";
    }
    auto mean = [](const std::vector<std::uint8_t>& pixels) {
        double total = 0;
        for (std::uint8_t p : pixels) total += p;
        return total / static_cast<double>(pixels.size());
    };
    // Rounding moves each output byte by at most a half, so the mean can move no further than
    // that.
    EXPECT_NEAR(mean(small), mean(noise), 0.5);
}

}  // namespace
}  // namespace lumograph
