/*
 * Computes the photo box's size from the area, the stored pixels and the turns.
 */
#include "photo_fitting.h"

#include <utility>

#include "lumograph/layout/paginator.h"

namespace lumograph::app::PhotoFitting {

Fit fit(double areaWidth, double areaHeight, std::int64_t pixelWidth, std::int64_t pixelHeight, int quarterTurns) {
    const bool onSide = (quarterTurns & 1) != 0;
    double width = static_cast<double>(pixelWidth);
    double height = static_cast<double>(pixelHeight);
    if (onSide) std::swap(width, height);
    // The 4:3 fallback comes after the swap, so it stays wide for a turned photo.
    const double aspect = width > 0 && height > 0 ? width / height : 4.0 / 3.0;
    const double boxWidth = areaWidth - horizontalMargin;
    const double boxHeight = areaHeight - verticalMargin;
    // aspectFit() answers an empty box with the box itself, which here could be negative.
    if (!(boxWidth > 0) || !(boxHeight > 0)) return {0, 0, onSide};
    // A 1064 by 900 area leaves 1000 by 750; an aspect of 0.75 then gives 562.5 by 750.
    const Rect fitted = Paginator::aspectFit(aspect, Rect{0, 0, boxWidth, boxHeight});
    return {fitted.width, fitted.height, onSide};
}

}  // namespace lumograph::app::PhotoFitting
