#include "support/test_images.h"


#include <string>
#include <fstream>
#include <stdexcept>

#include "vips/vips_runtime.h"

namespace lumograph::testing {

std::optional<Bytes> encodedImage(const std::string& suffix, int width, int height, const Bytes& exif) {
    if (!vips::vipsStarted()) return std::nullopt;
    VipsImage* made = nullptr;
    if (vips_black(&made, width, height, "bands", 3, nullptr) != 0) return std::nullopt;
    vips::ImagePtr black(made);
    if (vips_linear1(black.get(), &made, 1.0, 128.0, "uchar", TRUE, nullptr) != 0) return std::nullopt;
    vips::ImagePtr grey(made);
    if (!exif.empty()) vips_image_set_blob_copy(grey.get(), VIPS_META_EXIF_NAME, exif.data(), exif.size());
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_image_write_to_buffer(grey.get(), suffix.c_str(), &buffer, &length, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return bytes;
}

Bytes heicFixture() { return readFile(LUMOGRAPH_SOURCE_DIR "/core/tests/metadata/fixtures/grey-40x30.heic"); }

bool heicEncodingAllowed() {
#if defined(__SANITIZE_ADDRESS__)
    std::ifstream suppressions(LUMOGRAPH_SOURCE_DIR "/tests/lsan.supp");
    for (std::string line; std::getline(suppressions, line);) {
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
    nlohmann::json parsed = nlohmann::json::parse(*output, nullptr, false);
    if (!parsed.is_array() || parsed.empty()) return nullptr;
    return parsed[0];
}

}  // namespace lumograph::testing
