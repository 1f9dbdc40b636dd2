#include "jpeg/jpeg_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "lumograph/image/photo_images.h"
#include "vips/picture_steps.h"

namespace lumograph {
namespace {

// A picture with detail in every band, so subsampling and quality show in the bytes.
std::vector<std::uint8_t> gradient(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x * y) & 0xFF);
        }
    }
    return pixels;
}

std::optional<std::vector<std::uint8_t>> encode(const std::vector<std::uint8_t>& pixels, int width, int height,
                                                double quality, int rowsPerCall) {
    std::unique_ptr<jpeg::Encoder> encoder = jpeg::Encoder::start(width, height, quality);
    if (!encoder) return std::nullopt;
    for (int y = 0; y < height; y += rowsPerCall) {
        const int count = std::min(rowsPerCall, height - y);
        if (!encoder->addRows(pixels.data() + static_cast<std::size_t>(y) * width * 3, width * 3, count)) {
            return std::nullopt;
        }
    }
    return encoder->finish();
}

// The same pixels through libvips' own JPEG writer, which the rest of the PDF's pictures use.
std::optional<std::vector<std::uint8_t>> libvipsJpeg(const std::vector<std::uint8_t>& pixels, int width, int height,
                                                     double quality) {
    EXPECT_TRUE(vips::vipsStarted());
    vips::ImagePtr image(
        vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR));
    if (!image) return std::nullopt;
    return vips::jpegBytes(image.get(), quality);
}

// Rows fed in bands of any height make the JPEG libvips writes for the same pixels,
// subsampled or not by quality, and it decodes to the picture.
TEST(JpegEncoder, SameBytesAsLibvipsInAnyBands) {
    constexpr int width = 67;
    constexpr int height = 45;
    const std::vector<std::uint8_t> pixels = gradient(width, height);
    for (double quality : {0.5, 0.8, 0.95}) {
        SCOPED_TRACE(quality);
        std::optional<std::vector<std::uint8_t>> expected = libvipsJpeg(pixels, width, height, quality);
        ASSERT_TRUE(expected);
        for (int rowsPerCall : {1, 16, height}) {
            EXPECT_EQ(encode(pixels, width, height, quality, rowsPerCall), expected) << rowsPerCall << " rows";
        }
    }
    std::optional<std::vector<std::uint8_t>> jpeg = encode(pixels, width, height, 0.95, 8);
    ASSERT_TRUE(jpeg);
    std::optional<Bitmap> decoded = PhotoImages::image(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, width);
    EXPECT_EQ(decoded->height, height);
    const std::uint32_t p = decoded->pixel(40, 30);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 40 * 255 / width, 8);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 30 * 255 / height, 8);
}

// An empty or oversized picture is refused; too many rows, missing rows or rows after the
// end give no JPEG.
TEST(JpegEncoder, Misuse) {
    EXPECT_FALSE(jpeg::Encoder::start(0, 10, 0.8));
    EXPECT_FALSE(jpeg::Encoder::start(10, -1, 0.8));
    EXPECT_FALSE(jpeg::Encoder::start(70000, 10, 0.8));

    const std::vector<std::uint8_t> pixels = gradient(8, 12);
    std::unique_ptr<jpeg::Encoder> tooMany = jpeg::Encoder::start(8, 4, 0.8);
    ASSERT_TRUE(tooMany);
    EXPECT_FALSE(tooMany->addRows(pixels.data(), 24, 5));
    EXPECT_FALSE(tooMany->addRows(pixels.data(), 24, 4)) << "a failed encoder stays failed";
    EXPECT_FALSE(tooMany->finish());

    std::unique_ptr<jpeg::Encoder> missing = jpeg::Encoder::start(8, 12, 0.8);
    ASSERT_TRUE(missing && missing->addRows(pixels.data(), 24, 11));
    EXPECT_FALSE(missing->finish());

    std::unique_ptr<jpeg::Encoder> done = jpeg::Encoder::start(8, 12, 0.8);
    ASSERT_TRUE(done && done->addRows(pixels.data(), 24, 12));
    EXPECT_TRUE(done->finish());
    EXPECT_FALSE(done->addRows(pixels.data(), 24, 1));
}

}  // namespace
}  // namespace lumograph
