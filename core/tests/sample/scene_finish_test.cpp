#include "sample/scene_finish.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include "cairo/cairo_handles.h"

namespace lumograph {
namespace {

Bitmap flatPicture(int width, int height, std::uint32_t rgb) {
    std::optional<Bitmap> picture = Bitmap::make(width, height);
    EXPECT_TRUE(picture);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The alpha byte is left 0, as cairo leaves it in RGB24 pictures.
            std::memcpy(picture->pixels.get() + y * picture->stride + x * 4, &rgb, sizeof rgb);
        }
    }
    return std::move(*picture);
}

// A cairo RGB24 surface over the picture's own pixels.
cairo::SurfacePtr surfaceOver(Bitmap& picture) {
    return cairo::SurfacePtr(cairo_image_surface_create_for_data(
        picture.pixels.get(), CAIRO_FORMAT_RGB24, picture.width, picture.height, static_cast<int>(picture.stride)));
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) {
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return most;
}

// The overlay at 10 per cent, worked by hand at its corners and on both sides of the
// middle, where overlay switches from multiply to screen.
TEST(SceneFinish, GrainedLevels) {
    struct Case {
        int d, g, expected;
    };
    for (const Case& c : std::vector<Case>{
             {0, 255, 0},      // black stays black: multiply of nothing
             {255, 0, 255},    // white stays white: screen of everything
             {64, 255, 70},    // 0.9*64 + 0.1*128.5 = 70.45
             {64, 0, 58},      // 0.9*64 + 0 = 57.6
             {127, 128, 127},  // 0.9*127 + 0.1*127.5 = 127.05
             {128, 128, 128},  // 0.9*128 + 0.1*128.5 = 128.05
             {200, 0, 195},    // 0.9*200 + 0.1*145 = 194.5, rounded up
             {200, 255, 206},  // 0.9*200 + 0.1*255 = 205.5, rounded up
         }) {
        EXPECT_EQ(sample::grained(static_cast<std::uint8_t>(c.d), static_cast<std::uint8_t>(c.g)), c.expected)
            << c.d << ", " << c.g;
    }
}

// Our grain blend agrees with cairo's own overlay operator at 10 per cent for every pair
// of levels (cairo rounds in 8-bit steps, hence the one level of slack).
TEST(SceneFinish, GrainAgreesWithCairoOverlay) {
    // Destination level d in column d; a grey source of level g in row g.
    std::optional<Bitmap> picture = Bitmap::make(256, 256);
    std::optional<Bitmap> grey = Bitmap::make(256, 256);
    ASSERT_TRUE(picture && grey);
    for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            const std::uint32_t d = 0xFF000000u | x << 16 | x << 8 | x;
            const std::uint32_t g = 0xFF000000u | y << 16 | y << 8 | y;
            std::memcpy(picture->pixels.get() + y * picture->stride + x * 4, &d, 4);
            std::memcpy(grey->pixels.get() + y * grey->stride + x * 4, &g, 4);
        }
    }
    cairo::SurfacePtr target = surfaceOver(*picture);
    cairo::SurfacePtr source = surfaceOver(*grey);
    cairo::ContextPtr cr(cairo_create(target.get()));
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVERLAY);
    cairo_paint_with_alpha(cr.get(), 0.1);
    cr.reset();
    cairo_surface_flush(target.get());

    int worst = 0;
    for (int g = 0; g < 256; ++g) {
        for (int d = 0; d < 256; ++d) {
            const int ours = sample::grained(static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(g));
            const int theirs = static_cast<int>(picture->pixel(d, g) & 0xFF);
            worst = std::max(worst, std::abs(ours - theirs));
        }
    }
    EXPECT_LE(worst, 1);
}

// The grain covers the whole picture one texture pixel per pixel, in upright tiles laid
// from the bottom left corner: the bottom row shows the texture's last row, the row 256
// above it the texture's first, and columns start over at 256. The picture comes out
// opaque. Catches tiles hung from the top (as cairo would lay them), flipped or stretched.
TEST(SceneFinish, GrainTilesStandOnTheBottomLeft) {
    std::optional<SampleScenes::NoiseTexture> texture = SampleScenes::noiseTexture(9);
    ASSERT_TRUE(texture);
    const int width = 300;
    const int height = 270;  // not a whole number of tiles: the top tiles are cut off
    const std::uint8_t level = 0x60;
    Bitmap picture = flatPicture(width, height, 0x606060);
    sample::addGrain(picture, *texture);

    auto textureAt = [&](int row, int column) { return texture->pixels[static_cast<std::size_t>(row) * 256 + column]; };
    auto expected = [&](int row, int column) {
        const std::uint32_t v = sample::grained(level, textureAt(row, column));
        return 0xFF000000u | v << 16 | v << 8 | v;
    };
    EXPECT_EQ(picture.pixel(0, height - 1), expected(255, 0));
    EXPECT_EQ(picture.pixel(5, height - 256), expected(0, 5));
    EXPECT_EQ(picture.pixel(5, height - 257), expected(255, 5));
    EXPECT_EQ(picture.pixel(0, 0), expected(255 - (height - 1) % 256, 0));
    EXPECT_EQ(picture.pixel(256, height - 1), expected(255, 0));
    for (int y = 0; y < height; ++y) {
        const int row = 255 - (height - 1 - y) % 256;
        for (int x = 0; x < width; ++x) ASSERT_EQ(picture.pixel(x, y), expected(row, x % 256)) << x << ", " << y;
    }
}

// The vignette agrees with cairo's radial gradient drawn in stretched scene space (black,
// clear at 0.55 of the radius, 22 per cent at the radius and beyond), leaves the middle
// alone and makes the picture opaque.
TEST(SceneFinish, VignetteAgreesWithCairoRadialGradient) {
    const int width = 320;
    const int height = 200;  // not 4:3: the circle of scene space is an ellipse here
    Bitmap ours = flatPicture(width, height, 0xF0C080);
    sample::addVignette(ours);

    Bitmap reference = flatPicture(width, height, 0xF0C080);
    {
        cairo::SurfacePtr target = surfaceOver(reference);
        cairo::ContextPtr cr(cairo_create(target.get()));
        cairo_translate(cr.get(), 0, height);
        cairo_scale(cr.get(), width / 1600.0, -height / 1200.0);
        cairo_pattern_t* gradient = cairo_pattern_create_radial(800, 600, 0, 800, 600, 1000);
        cairo_pattern_add_color_stop_rgba(gradient, 0.55, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(gradient, 1.0, 0, 0, 0, 0.22);
        cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
        cairo_set_source(cr.get(), gradient);
        cairo_paint(cr.get());
        cairo_pattern_destroy(gradient);
        cr.reset();
        cairo_surface_flush(target.get());
    }

    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(ours.pixel(x, y) >> 24, 0xFFu);
            worst = std::max(worst, channelDistance(ours.pixel(x, y), reference.pixel(x, y)));
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(ours.pixel(width / 2, height / 2), 0xFFF0C080u);
    // A corner lies 1000 units out: 78 per cent of each level is left.
    EXPECT_LE(channelDistance(ours.pixel(0, 0), 0xFFBB9664u), 1);
}

}  // namespace
}  // namespace lumograph
