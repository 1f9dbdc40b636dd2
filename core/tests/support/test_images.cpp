/*
 * Makes small encoded pictures, alters the size their headers claim, and reads tags back through
 * exiftool. Pictures are produced in memory by libvips, so a format it cannot save shows up as an
 * empty optional. withClaimedSize() works on the encoded bytes alone, without decoding them.
 */
#include "support/test_images.h"


#include <string>
#include <fstream>
#include <stdexcept>

#include "lumograph/archive/crc32.h"
#include "vips/vips_runtime.h"

namespace lumograph::testing {

std::optional<Bytes> encodedImage(const std::string& suffix, int width, int height, const Bytes& exif) {
    if (!vips::vipsStarted()) return std::nullopt;
    VipsImage* made = nullptr;
    if (vips_black(&made, width, height, "bands", 3, nullptr) != 0) return std::nullopt;
    vips::ImagePtr black(made);
    // Each black sample becomes 0 * 1.0 + 128 = 128, kept as an 8-bit value.
    if (vips_linear1(black.get(), &made, 1.0, 128.0, "uchar", TRUE, nullptr) != 0) return std::nullopt;
    vips::ImagePtr grey(made);
    if (!exif.empty()) vips_image_set_blob_copy(grey.get(), VIPS_META_EXIF_NAME, exif.data(), exif.size());
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_image_write_to_buffer(grey.get(), suffix.c_str(), &buffer, &length, nullptr) != 0) {
        // Clears the library's error buffer, so this failure's text does not turn up in a later
        // message.
        vips_error_clear();
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return bytes;
}

Bytes withClaimedSize(Bytes picture, std::uint32_t width, std::uint32_t height) {
    // Writes big-endian, as both formats require: 300 in two bytes is 0x01, 0x2C. A JPEG side has
    // only two bytes, so a value above 65535 loses its upper bits.
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) picture[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    };
    if (picture.size() > 33 && picture[0] == 0x89 && picture[1] == 'P') {
        // IHDR is the first chunk: its width and height, then its CRC again.
        put(16, width, 4);
        put(20, height, 4);
        // The CRC covers the 4-byte chunk type at 12 and the 13 data bytes after it, 17 in all.
        put(29, CRC32::update(0, picture.data() + 12, 17), 4);
        return picture;
    }
    // A JPEG: the first start-of-frame marker's height and width.
    for (std::size_t at = 2; at + 9 < picture.size() && picture[at] == 0xFF;) {
        const std::uint8_t marker = picture[at + 1];
        const std::size_t length = (std::size_t{picture[at + 2]} << 8) | picture[at + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            put(at + 5, height, 2);
            put(at + 7, width, 2);
            return picture;
        }
        // A segment's length counts its own two bytes but not the marker: one at 2 with length 16
        // is followed by the next at 20.
        at += 2 + length;
    }
    return {};
}

Bytes heicFixture() { return readFile(LUMOGRAPH_SOURCE_DIR "/core/tests/metadata/fixtures/grey-40x30.heic"); }

bool heicEncodingAllowed() {
#if defined(__SANITIZE_ADDRESS__)
    std::ifstream suppressions(LUMOGRAPH_SOURCE_DIR "/tests/lsan.supp");
    for (std::string line; std::getline(suppressions, line);) {
        // Only a line beginning with this text counts, so a commented-out entry does not. A
        // missing file also gives false.
        if (line.starts_with("leak:libx265")) return true;
    }
    return false;
#else
    return true;
#endif
}

nlohmann::json exiftoolTags(const std::filesystem::path& file, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"exiftool", "-j", "-n", "-G1", "-a"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(file.string());
    std::optional<std::string> output = runProgram(arguments);
    if (!output) return nullptr;
    // Parsing without exceptions turns malformed output into a discarded value, which the array
    // check below rejects.
    nlohmann::json parsed = nlohmann::json::parse(*output, nullptr, false);
    if (!parsed.is_array() || parsed.empty()) return nullptr;
    return parsed[0];
}

}  // namespace lumograph::testing
