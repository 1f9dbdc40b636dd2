#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lumograph/geometry/pixel_size.h"
#include "lumograph/image/bitmap.h"

// A picture packed small and exactly: lossless WebP behind a 24-byte frame that names the
// picture's size and carries a CRC-32 of it all, so that damaged or cut bytes are found
// before anything is decoded and never turn into a wrong picture. The photo thumbnails are
// kept in this form in memory and on disk.
//
// Frame: "LGTHUMB1", then width, height, length of the WebP bytes and the CRC-32 of the
// three and the WebP bytes, each four bytes little-endian, then exactly that many WebP
// bytes.
//
// Stateless; safe from any thread.
namespace lumograph::CompactPicture {

// The packed bytes of the picture; none when it cannot be encoded.
std::optional<std::vector<std::uint8_t>> pack(const Bitmap& picture);

// The length of the frame's header, before the WebP bytes.
inline constexpr std::size_t headerSize = 24;

// The picture's size when the frame is whole, its checksum holds and the picture's own
// header gives the same size; none otherwise. Decodes no pixel.
std::optional<PixelSize> check(std::span<const std::uint8_t> packed);

// The picture's size named by the header at the start of `start`, when it is a frame's
// header and names `total` bytes in all; none otherwise. Checks no more than the header
// (the checksum needs every byte: check()), so that a picture kept in a file can be known
// from the first bytes of the file and its size.
std::optional<PixelSize> framedSize(std::span<const std::uint8_t> start, std::uint64_t total);

// The picture exactly as it was packed; none for bytes that fail check() or decode to
// another size. It takes the memory of the size check() gives: the caller bounds that
// size for bytes it did not pack itself.
std::optional<Bitmap> unpack(std::span<const std::uint8_t> packed);

}  // namespace lumograph::CompactPicture
