/*
 * Encodes one small four-colour picture with PhotoImages::encode and checks the resulting bytes by
 * reading them back. The pixels go through PhotoImages::image and are compared at one point inside
 * a quarter, while the metadata goes through PhotoMetadata::read. The JPEG test also writes its
 * bytes to a scratch file, so that exiftool gives a second opinion independent of the project's
 * own reader. Tests share only the helpers and build their own pictures.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lumograph/image/photo_images.h"
#include "lumograph/metadata/photo_metadata.h"
#include "support/test_images.h"

namespace lumograph {
namespace {

using PhotoImages::ImageType;

// A picture of four flat quarters; the top right one half transparent (premultiplied).
Bitmap quarters(int width, int height) {
    std::optional<Bitmap> picture = Bitmap::make(width, height);
    EXPECT_TRUE(picture);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            // Premultiplied means the colour is already scaled by alpha: 0x80800000 is full red at
            // alpha 128, stored as red 128.
            std::uint32_t p = bottom ? (right ? 0xFF2040C0u : 0xFF30A050u) : (right ? 0x80800000u : 0xFFE0E0E0u);
            std::memcpy(picture->pixels.get() + y * picture->stride + x * 4, &p, sizeof p);
        }
    }
    // Dereferencing the optional gives an lvalue, so without the explicit move the return would
    // try to copy the bitmap.
    return std::move(*picture);
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {24, 16, 8, 0}) {
        // The casts to int come before the subtraction because unsigned bytes would wrap when b is
        // larger. The result is the worst channel, not a sum: 0xFFE0E0E0 against 0xFFFF7F7F gives
        // 97, from 224 - 127.
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return most;
}

ImageProperties sampleProperties() {
    // The coordinates sit 0.00004 and 0.00002 degrees off whole values, so a writer that rounds
    // coarsely is caught; 0.00002 degrees is only 0.072 arc seconds.
    return PhotoMetadata::imageProperties(PhotoMetadata::date(2026, 10, 12, 9, 5, 0), std::string("-05:00"),
                                          GPSPoint{45.00004, -90.00002, std::nullopt}, std::string("Sample Phone"));
}

// JPEG: colours survive, alpha is put on white, the quality is the one asked for, and the
// capture time, offset, position and camera are in the file for our reader and exiftool.
TEST(PhotoImagesEncode, JpegWithMetadata) {
    const Bitmap picture = quarters(64, 48);
    std::optional<std::vector<std::uint8_t>> jpeg =
        PhotoImages::encode(picture, ImageType::jpeg, sampleProperties(), 0.82);
    ASSERT_TRUE(jpeg);
    // Stops the test before the indexing below could run past a short result. FF D8 is the marker
    // that starts a JPEG.
    ASSERT_GT(jpeg->size(), 3u);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);

    std::optional<Bitmap> decoded = PhotoImages::image(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_LE(channelDistance(decoded->pixel(8, 8), 0xFFE0E0E0u), 6);
    EXPECT_LE(channelDistance(decoded->pixel(8, 40), 0xFF30A050u), 6);
    EXPECT_LE(channelDistance(decoded->pixel(56, 40), 0xFF2040C0u), 6);
    // Stored red 128 plus white times the remaining 127/255 gives 255, and green and blue give 0 +
    // 127, hence FF7F7F.
    EXPECT_LE(channelDistance(decoded->pixel(56, 8), 0xFFFF7F7Fu), 6) << "half red over white";

    std::optional<PhotoMeta> meta = PhotoMetadata::read(std::span<const std::uint8_t>(*jpeg));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->captured, PhotoMetadata::date(2026, 10, 12, 9, 5, 0));
    EXPECT_EQ(meta->offset, "-05:00");
    EXPECT_EQ(meta->camera, "Sample Phone");
    EXPECT_EQ(meta->pixelWidth, 64);
    ASSERT_TRUE(meta->gps);
    EXPECT_NEAR(meta->gps->longitude, -90.00002, 1e-9);

    testing::TemporaryDirectory dir;
    testing::writeFile(dir / "photo.jpg", *jpeg);
    const nlohmann::json tags = testing::exiftoolTags(dir / "photo.jpg");
    // A missing tag yields the default passed to value, which then fails the comparison instead of
    // throwing.
    EXPECT_EQ(tags.value("ExifIFD:DateTimeOriginal", ""), "2026:10:12 09:05:00");
    EXPECT_EQ(tags.value("IFD0:Model", ""), "Sample Phone");
    EXPECT_NEAR(tags.value("Composite:GPSLatitude", 0.0), 45.00004, 1e-7);

    const nlohmann::json quality = testing::exiftoolTags(dir / "photo.jpg", {"-JPEGQualityEstimate"});
    EXPECT_EQ(quality.value("File:JPEGQualityEstimate", 0), 82);
}

// PNG keeps alpha and exact colours; no properties means no EXIF at all.
TEST(PhotoImagesEncode, PngKeepsAlpha) {
    const Bitmap picture = quarters(64, 48);
    std::optional<std::vector<std::uint8_t>> png = PhotoImages::encode(picture, ImageType::png, {}, 0.5);
    ASSERT_TRUE(png);
    std::optional<Bitmap> decoded = PhotoImages::image(*png);
    ASSERT_TRUE(decoded);
    // The point (56, 8) lies in the half transparent quarter, so it is the one that shows alpha
    // surviving.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{8, 8}, {56, 8}, {8, 40}, {56, 40}}) {
        EXPECT_LE(channelDistance(decoded->pixel(x, y), picture.pixel(x, y)), 1) << x << ", " << y;
    }
    std::optional<PhotoMeta> meta = PhotoMetadata::read(std::span<const std::uint8_t>(*png));
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->captured);
    EXPECT_FALSE(meta->camera);
}

// HEIC, where it can be encoded, carries the values as its EXIF block.
TEST(PhotoImagesEncode, HeicWithMetadata) {
    if (!testing::heicEncodingAllowed() || !PhotoImages::canEncode(ImageType::heic)) {
        GTEST_SKIP() << "no HEIC encoding here";
    }
    std::optional<std::vector<std::uint8_t>> heic =
        PhotoImages::encode(quarters(64, 48), ImageType::heic, sampleProperties(), 0.82);
    ASSERT_TRUE(heic);
    std::optional<PhotoMeta> meta = PhotoMetadata::read(std::span<const std::uint8_t>(*heic));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->captured, PhotoMetadata::date(2026, 10, 12, 9, 5, 0));
    EXPECT_EQ(meta->camera, "Sample Phone");
    EXPECT_EQ(meta->pixelWidth, 64);
    EXPECT_EQ(meta->pixelHeight, 48);
    std::optional<Bitmap> decoded = PhotoImages::image(*heic);
    ASSERT_TRUE(decoded);
    // Setting the alpha bits makes both alphas 255, so only the colour channels count here.
    EXPECT_LE(channelDistance(decoded->pixel(8, 40) | 0xFF000000u, 0xFF30A050u), 12);
}

// An empty picture gives nothing, and JPEG and PNG are always available.
TEST(PhotoImagesEncode, EmptyPicture) {
    EXPECT_TRUE(PhotoImages::canEncode(ImageType::jpeg));
    EXPECT_TRUE(PhotoImages::canEncode(ImageType::png));
    for (ImageType type : {ImageType::jpeg, ImageType::png}) {
        EXPECT_FALSE(PhotoImages::encode(Bitmap{}, type, sampleProperties(), 0.8));
    }
}

}  // namespace
}  // namespace lumograph
