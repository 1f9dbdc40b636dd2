#pragma once

#include <algorithm>

#include "lumograph/geometry/point.h"
#include "lumograph/geometry/size.h"

namespace lumograph {

// A rectangle in page space: PDF points, origin at the bottom left, y growing upwards,
// so the top of a rectangle is its largest y.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }
    constexpr Size size() const { return {width, height}; }

    // Shrunk by dx on the left and right and dy at the top and bottom. A rectangle too
    // small for that becomes an empty one at its centre.
    constexpr Rect insetBy(double dx, double dy) const {
        double w = width - 2 * dx;
        double h = height - 2 * dy;
        if (w < 0 || h < 0) return {midX(), midY(), 0, 0};
        return {x + dx, y + dy, w, h};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace lumograph
