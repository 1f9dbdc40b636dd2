#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "lumograph/metadata/image_properties.h"

// The one place exiv2 is called. Reads the EXIF, TIFF and GPS values the photo metadata
// uses into ImageProperties, and writes them back into images or EXIF blocks.
//
// exiv2 reports failures by throwing and writes warnings to its log: every call here
// catches everything it throws, and its log is muted once for the process (the
// application writes no log). Safe from any thread: the XMP toolkit, which exiv2 parses
// XMP packets with while reading files, is started once with a lock.
namespace lumograph::exiv2 {

// Adds the values of an EXIF block (a TIFF structure, optionally after "Exif\0\0") to the
// exif, tiff and gps dictionaries. False when the block cannot be decoded; `properties`
// is then unchanged.
bool readExifBlock(std::span<const std::uint8_t> block, ImageProperties& properties);

// The same, from the EXIF of an image file or of image bytes in any format exiv2 reads.
bool readImageFile(const std::filesystem::path& file, ImageProperties& properties);
bool readImageBytes(std::span<const std::uint8_t> bytes, ImageProperties& properties);

// The image with the exif, tiff and gps values of `properties` set, other metadata kept.
std::optional<std::vector<std::uint8_t>> writeImageBytes(std::span<const std::uint8_t> bytes,
                                                         const ImageProperties& properties);

// A new EXIF block ("Exif\0\0" and a little-endian TIFF structure) holding the values of
// `properties`; none when it holds none.
std::optional<std::vector<std::uint8_t>> encodeExifBlock(const ImageProperties& properties);

}  // namespace lumograph::exiv2
