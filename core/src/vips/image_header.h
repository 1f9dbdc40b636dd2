#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// The header of an image as libvips reads it, without decoding any pixels.
namespace lumograph::vips {

struct ImageHeader {
    // The stored size of the first image (libheif gives HEIC images upright already).
    std::int64_t width = 0;
    std::int64_t height = 0;
    // The EXIF orientation the loader found, 1...8.
    std::optional<std::int64_t> orientation;
    // The EXIF block the loader found, as it found it (with or without the "Exif\0\0"
    // header); empty when there is none. TIFF files give none: their tags are the file.
    std::vector<std::uint8_t> exif;
};

// None when no loader recognises the data or the header cannot be read. Safe from any
// thread.
std::optional<ImageHeader> readImageHeader(const std::filesystem::path& file);
std::optional<ImageHeader> readImageHeader(std::span<const std::uint8_t> bytes);

}  // namespace lumograph::vips
