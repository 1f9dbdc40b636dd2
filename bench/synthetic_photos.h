#pragma once

#include <filesystem>
#include <vector>

namespace lumograph::bench {

// Makes (once) `count` photos of 4032 x 3024 with camera-like detail in `folder`: noise
// over smooth gradients and fine texture, saved as JPEG at quality 90; every fifth is
// tagged with EXIF orientation 6. Existing files are reused. Returns their paths, or an
// empty list when they cannot be made.
std::vector<std::filesystem::path> syntheticPhotos(const std::filesystem::path& folder, int count);

}  // namespace lumograph::bench
