/*
 * Frames a losslessly coded picture with a header holding its size, the payload's length and a
 * checksum, and reads such frames back. pack() writes the frame; framedSize() judges the header
 * alone, intactSize() adds the checksum, and check() and unpack() build on that before they turn
 * to the payload.
 */
#include "lumograph/image/compact_picture.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "lumograph/archive/crc32.h"
#include "lumograph/image/photo_images.h"

namespace lumograph::CompactPicture {
namespace {

constexpr std::string_view magic = "LGTHUMB1";

// Low byte first whatever the machine's own order, as wordAt() reads it: 0x0102 is stored as 02 01
// 00 00.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The caller makes sure that four bytes exist from `at`.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> pack(const Bitmap& picture) {
    std::optional<std::vector<std::uint8_t>> webp = PhotoImages::losslessData(picture);
    if (!webp || webp->size() > 0xFFFFFFFFu) return std::nullopt;
    std::vector<std::uint8_t> packed;
    packed.reserve(headerSize + webp->size());
    packed.insert(packed.end(), magic.begin(), magic.end());
    putWord(packed, static_cast<std::uint32_t>(picture.width));
    putWord(packed, static_cast<std::uint32_t>(picture.height));
    putWord(packed, static_cast<std::uint32_t>(webp->size()));
    // The checksum runs over the three words at bytes 8 to 19 and then the payload, leaving out
    // the magic and itself. It is worked out before its own word is appended, and the payload then
    // starts at byte 24, which headerSize has to match.
    putWord(packed, CRC32::update(CRC32::update(0, std::span(packed).subspan(8, 12)), *webp));
    packed.insert(packed.end(), webp->begin(), webp->end());
    return packed;
}

// Needs just the first headerSize bytes and the total length, so a frame can be judged before its
// payload is read.
std::optional<PixelSize> framedSize(std::span<const std::uint8_t> start, std::uint64_t total) {
    if (start.size() < headerSize || !std::equal(magic.begin(), magic.end(), start.begin())) return std::nullopt;
    const std::uint32_t width = wordAt(start, 8);
    const std::uint32_t height = wordAt(start, 12);
    const std::uint32_t length = wordAt(start, 16);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
    // The first test keeps the unsigned subtraction from wrapping; the second refuses both a cut
    // frame and one with bytes after its end.
    if (total < headerSize || total - headerSize != length) return std::nullopt;
    return PixelSize{width, height};
}

namespace {

// The frame's size when the frame is whole and its checksum holds.
std::optional<PixelSize> intactSize(std::span<const std::uint8_t> packed) {
    // Goes first because it proves the header is there, which the fixed offsets below rely on.
    std::optional<PixelSize> size = framedSize(packed, packed.size());
    if (!size) return std::nullopt;
    const std::uint32_t crc = CRC32::update(CRC32::update(0, packed.subspan(8, 12)), packed.subspan(headerSize));
    if (crc != wordAt(packed, 20)) return std::nullopt;
    return size;
}

}  // namespace

std::optional<PixelSize> check(std::span<const std::uint8_t> packed) {
    std::optional<PixelSize> size = intactSize(packed);
    // The picture's own header must say what the frame says, so that the frame's size is
    // all a decode can ever take.
    if (!size || PhotoImages::losslessSize(packed.subspan(headerSize)) != size) return std::nullopt;
    return size;
}

std::optional<Bitmap> unpack(std::span<const std::uint8_t> packed) {
    std::optional<PixelSize> size = intactSize(packed);
    if (!size) return std::nullopt;
    // Refuses a picture whose own header says another size than the frame, as check() does.
    return PhotoImages::losslessImage(packed.subspan(headerSize), *size);
}

}  // namespace lumograph::CompactPicture
