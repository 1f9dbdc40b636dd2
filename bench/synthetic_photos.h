#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "lumograph/geometry/pixel_size.h"

namespace lumograph::bench {

// Makes (once) `count` photos of 4032 x 3024 with camera-like detail in `folder`: noise
// over smooth gradients and fine texture, saved as JPEG at quality 90; every fifth is
// tagged with EXIF orientation 6. Existing files are reused. Returns their paths, or an
// empty list when they cannot be made.
std::vector<std::filesystem::path> syntheticPhotos(const std::filesystem::path& folder, int count);

// The size the photo at `index` of that list shows at, its orientation applied.
PixelSize syntheticShownSize(std::size_t index);

}  // namespace lumograph::bench
