#pragma once

namespace lumograph {

// A point in page space: PDF points, origin at the bottom left, y growing upwards.
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace lumograph
