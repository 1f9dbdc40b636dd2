/*
 * Works out how many pixels the long side of a picture needs for its box at a given dpi, kept
 * within the limits on pixel count and side length.
 */
#include <algorithm>
#include <cmath>

#include "lumograph/image/photo_images.h"

namespace lumograph::PhotoImages {

std::int64_t largestDrawnSide(std::int64_t width, std::int64_t height) {
    const std::int64_t longSide = std::max<std::int64_t>(std::max(width, height), 1);
    const double pixels = static_cast<double>(std::max<std::int64_t>(width, 1)) *
                          static_cast<double>(std::max<std::int64_t>(height, 1));
    std::int64_t side = longSide;
    if (pixels > static_cast<double>(maximumPixels)) {
        // Area goes with the square of the side, so the root of the area ratio is used: four times
        // too many pixels halve the side.
        side = static_cast<std::int64_t>(
            std::floor(static_cast<double>(longSide) * std::sqrt(static_cast<double>(maximumPixels) / pixels)));
    }
    return std::clamp<std::int64_t>(side, 1, maximumSide);
}

std::int64_t pixelSize(std::optional<int> dpi, Size box, PixelSize image) {
    const double w = static_cast<double>(image.width);
    const double h = static_cast<double>(image.height);
    const double longSide = std::max(w, h);
    const std::int64_t largest = largestDrawnSide(image.width, image.height);
    if (!dpi) return std::min(static_cast<std::int64_t>(longSide), largest);

    const double imageRatio = h < 1 ? w : w / h;
    const double boxRatio = box.height < 1 ? box.width : box.width / box.height;
    const double drawnWidth = imageRatio >= boxRatio ? box.width : box.height * imageRatio;
    // 4000 x 3000 in a 360 x 360 box at 144 dpi: 360 / 72 * 144 = 720 pixels wide, scale 0.18,
    // result 720.
    double scale = drawnWidth / 72.0 * *dpi;
    if (w >= 1) scale /= w;
    scale = std::min(scale, 1.0);
    // The minimum of 16 is applied last, so it also wins for a smaller picture.
    return std::max<std::int64_t>(std::min<std::int64_t>(std::llround(longSide * scale), largest), 16);
}

}  // namespace lumograph::PhotoImages
