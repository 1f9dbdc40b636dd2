#include "lumograph/image/compact_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "lumograph/archive/crc32.h"
#include "lumograph/image/photo_images.h"

namespace lumograph {
namespace {

// A picture of grain (so that nothing compresses away), with a band of every alpha level
// when `translucent`; premultiplied as thumbnails are.
Bitmap grain(int width, int height, bool translucent) {
    Bitmap picture = *Bitmap::make(width, height);
    std::mt19937 random(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.pixels.get() + y * picture.stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = translucent ? static_cast<std::uint32_t>((x + y * width) % 256) : 255;
            auto channel = [&] { return static_cast<std::uint32_t>(random() % (a + 1)); };
            row[x] = (a << 24) | (channel() << 16) | (channel() << 8) | channel();
        }
    }
    return picture;
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.pixels.get() + y * a.stride, b.pixels.get() + y * b.stride,
                        static_cast<std::size_t>(a.width) * 4) != 0) {
            return false;
        }
    }
    return true;
}

// Unpacking gives back every pixel exactly, opaque or translucent; the frame names the size.
TEST(CompactPicture, RoundTripIsExact) {
    for (bool translucent : {false, true}) {
        const Bitmap picture = grain(37, 23, translucent);
        std::optional<std::vector<std::uint8_t>> packed = CompactPicture::pack(picture);
        ASSERT_TRUE(packed) << translucent;
        EXPECT_EQ(CompactPicture::check(*packed), (PixelSize{37, 23}));
        std::optional<Bitmap> unpacked = CompactPicture::unpack(*packed);
        ASSERT_TRUE(unpacked) << translucent;
        EXPECT_TRUE(samePixels(picture, *unpacked)) << translucent;
    }
}

// Cut, lengthened or changed bytes anywhere are refused, never decoded into a picture.
TEST(CompactPicture, DamageIsRefused) {
    const std::vector<std::uint8_t> packed = *CompactPicture::pack(grain(40, 30, false));
    std::vector<std::vector<std::uint8_t>> damaged;
    for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{24}, packed.size() / 2, packed.size() - 1}) {
        damaged.emplace_back(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
    }
    damaged.push_back(packed);
    damaged.back().push_back(0);
    for (std::size_t at : {std::size_t{0}, std::size_t{9}, std::size_t{13}, std::size_t{17}, std::size_t{21},
                           std::size_t{24}, packed.size() / 2, packed.size() - 1}) {
        damaged.push_back(packed);
        damaged.back()[at] ^= 0x10;
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        EXPECT_FALSE(CompactPicture::check(damaged[i])) << i;
        EXPECT_FALSE(CompactPicture::unpack(damaged[i])) << i;
    }
}

// A whole frame whose checksum holds but whose picture is not of the size it names is
// refused, and so is a picture of another size than asked for: the size is known from the
// WebP bytes before any pixel is decoded.
TEST(CompactPicture, APictureOfAnotherSizeIsRefused) {
    const std::vector<std::uint8_t> large = *CompactPicture::pack(grain(40, 30, false));
    const std::vector<std::uint8_t> small = *CompactPicture::pack(grain(20, 15, true));
    std::vector<std::uint8_t> forged(large.begin(), large.begin() + 16);
    const std::uint32_t length = static_cast<std::uint32_t>(small.size() - CompactPicture::headerSize);
    for (int shift = 0; shift < 32; shift += 8) forged.push_back(static_cast<std::uint8_t>(length >> shift));
    const std::span<const std::uint8_t> webp = std::span(small).subspan(CompactPicture::headerSize);
    const std::uint32_t crc = CRC32::update(CRC32::update(0, std::span(forged).subspan(8, 12)), webp);
    for (int shift = 0; shift < 32; shift += 8) forged.push_back(static_cast<std::uint8_t>(crc >> shift));
    forged.insert(forged.end(), webp.begin(), webp.end());
    EXPECT_FALSE(CompactPicture::check(forged));
    EXPECT_FALSE(CompactPicture::unpack(forged));
    EXPECT_EQ(PhotoImages::losslessSize(webp), (PixelSize{20, 15}));
    EXPECT_FALSE(PhotoImages::losslessImage(webp, PixelSize{40, 30}));
    EXPECT_TRUE(PhotoImages::losslessImage(webp, PixelSize{20, 15}));
}

// The header alone names the size of a frame of the length it names; a frame of another
// length, a header cut short or damaged in its name or length is refused.
TEST(CompactPicture, TheHeaderAloneNamesTheSize) {
    const std::vector<std::uint8_t> packed = *CompactPicture::pack(grain(40, 30, false));
    const std::span<const std::uint8_t> header(packed.data(), CompactPicture::headerSize);
    EXPECT_EQ(CompactPicture::framedSize(header, packed.size()), (PixelSize{40, 30}));
    EXPECT_EQ(CompactPicture::framedSize(packed, packed.size()), (PixelSize{40, 30}));
    EXPECT_FALSE(CompactPicture::framedSize(header, packed.size() - 1));
    EXPECT_FALSE(CompactPicture::framedSize(header, packed.size() + 1));
    EXPECT_FALSE(CompactPicture::framedSize(header, 0));
    EXPECT_FALSE(CompactPicture::framedSize(header.first(23), packed.size()));
    for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{17}}) {
        std::vector<std::uint8_t> damaged(header.begin(), header.end());
        damaged[at] ^= 0x10;
        EXPECT_FALSE(CompactPicture::framedSize(damaged, packed.size())) << at;
    }
}

}  // namespace
}  // namespace lumograph
