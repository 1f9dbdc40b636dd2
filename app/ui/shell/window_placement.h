#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// Where the main window opens and how small it may be made, so that it fits the screen it
// opens on: a 1366 x 768 laptop screen with a desktop panel, or a large screen at twice
// the scale, as well as a desktop monitor. Sizes are of the window inside its frame, in
// device-independent pixels; `available` is a screen's area free of panels
// (QScreen::availableGeometry()), `frame` the window manager's frame around the window.
//
// Threads: pure functions, any thread.
namespace lumograph::ui::WindowPlacement {

// The size the window opens at where the screen has room for it.
inline constexpr QSize preferredSize{1360, 860};
// The smallest size the window may be made where the screen has room for it.
inline constexpr QSize smallestSize{1100, 680};
// The frame reckoned with before the window manager has framed the window: a title bar
// and borders, as large as common window managers draw them. A frame known to be larger
// is used instead.
inline constexpr QMargins likelyFrame{8, 40, 8, 8};

// The frame to reckon with: `known` (the window's frame, empty before it has one), no
// smaller than likelyFrame on any side.
QMargins frame(const QMargins& known);
// The minimum size: smallestSize, reduced to what fits the available area with the frame.
QSize minimumSize(const QRect& available, const QMargins& frame);
// The window's geometry when it opens: preferredSize reduced to fit the available area
// with the frame (never below minimumSize()), centred in that area.
QRect openingGeometry(const QRect& available, const QMargins& frame);
// The geometry of a window of `size` opened over another: centred on `owner` (that
// window's framed rectangle), and moved as little as needed for its own framed rectangle
// to lie on the available area of the owner's screen.
QRect over(const QRect& owner, QSize size, const QMargins& frame, const QRect& available);
// Whether a window of this geometry, with the frame, lies wholly on one of the areas.
bool fits(const QRect& geometry, const QMargins& frame, const QList<QRect>& availableAreas);

}  // namespace lumograph::ui::WindowPlacement
