#pragma once

#include <cstdint>

namespace lumograph::app {

// Where the single-photo view puts its photo: pure arithmetic on the area's size and the
// photo's stored pixel size, without looking at the image. Safe from any thread.
namespace PhotoFitting {

// What is left of the area around the photo box: 32 points on each side, and the
// toolbar's neighbours and the caption below.
inline constexpr double horizontalMargin = 64;
inline constexpr double verticalMargin = 150;

struct Fit {
    // The photo box as shown, after the turn.
    double width = 0;
    double height = 0;
    // Whether the photo stands on its side (an odd number of quarter turns): the image is
    // then framed height by width and turned into the box.
    bool onSide = false;

    friend bool operator==(const Fit&, const Fit&) = default;
};

// The largest box of the photo's shown aspect inside the area less the margins. A photo
// without a known pixel size is boxed at 4:3. An area too small for the margins gives an
// empty box (nothing is drawn), never a negative one.
Fit fit(double areaWidth, double areaHeight, std::int64_t pixelWidth, std::int64_t pixelHeight, int quarterTurns);

}  // namespace PhotoFitting

}  // namespace lumograph::app
