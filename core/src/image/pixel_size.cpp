#include <algorithm>
#include <cmath>

#include "lumograph/image/photo_images.h"

namespace lumograph::PhotoImages {

std::int64_t pixelSize(std::optional<int> dpi, Size box, PixelSize image) {
    const double w = static_cast<double>(image.width);
    const double h = static_cast<double>(image.height);
    const double longSide = std::max(w, h);
    if (!dpi) return static_cast<std::int64_t>(longSide);

    const double imageRatio = h < 1 ? w : w / h;
    const double boxRatio = box.height < 1 ? box.width : box.width / box.height;
    const double drawnWidth = imageRatio >= boxRatio ? box.width : box.height * imageRatio;
    double scale = drawnWidth / 72.0 * *dpi;
    if (w >= 1) scale /= w;
    scale = std::min(scale, 1.0);
    return std::max<std::int64_t>(std::llround(longSide * scale), 16);
}

}  // namespace lumograph::PhotoImages
