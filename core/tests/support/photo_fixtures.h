#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumograph::testing {

struct PhotoFixture {
    int width = 400;
    int height = 300;
    std::string suffix = ".jpg";  // ".jpg", ".png", ".heic", ...
    int orientation = 0;          // EXIF orientation to tag; 0 for none
    bool displayP3 = false;       // convert to Display P3 and embed its profile
};

// Writes a photo with a bright red top-left quarter over blue, so that its orientation can
// be read back from the pixels. False when this libvips cannot save the format.
bool writePhoto(const std::filesystem::path& file, const PhotoFixture& fixture);

}  // namespace lumograph::testing
