#include "window_placement.h"

#include <algorithm>

namespace lumograph::ui::WindowPlacement {

namespace {

// The largest window size whose framed rectangle fits the available area.
QSize room(const QRect& available, const QMargins& frame) {
    return QSize(std::max(1, available.width() - frame.left() - frame.right()),
                 std::max(1, available.height() - frame.top() - frame.bottom()));
}

}  // namespace

QMargins frame(const QMargins& known) {
    return QMargins(std::max(known.left(), likelyFrame.left()), std::max(known.top(), likelyFrame.top()),
                    std::max(known.right(), likelyFrame.right()), std::max(known.bottom(), likelyFrame.bottom()));
}

QSize minimumSize(const QRect& available, const QMargins& frame) {
    return smallestSize.boundedTo(room(available, frame));
}

QRect openingGeometry(const QRect& available, const QMargins& frame) {
    const QSize size = preferredSize.boundedTo(room(available, frame)).expandedTo(minimumSize(available, frame));
    const QRect framed = QRect(QPoint(), size).marginsAdded(frame);
    QRect placed = framed;
    placed.moveCenter(available.center());
    // Centring rounds towards the top left; the frame's top stays on the area.
    placed.moveTopLeft(QPoint(std::max(placed.left(), available.left()), std::max(placed.top(), available.top())));
    return placed.marginsRemoved(frame);
}

QRect over(const QRect& owner, QSize size, const QMargins& frame, const QRect& available) {
    QRect framed = QRect(QPoint(), size).marginsAdded(frame);
    framed.moveCenter(owner.center());
    // Onto the area: its right and bottom edges first, so that a window larger than the
    // area keeps its title bar on it.
    framed.moveLeft(std::max(std::min(framed.left(), available.right() - framed.width() + 1), available.left()));
    framed.moveTop(std::max(std::min(framed.top(), available.bottom() - framed.height() + 1), available.top()));
    return framed.marginsRemoved(frame);
}

bool fits(const QRect& geometry, const QMargins& frame, const QList<QRect>& availableAreas) {
    const QRect framed = geometry.marginsAdded(frame);
    return std::any_of(availableAreas.begin(), availableAreas.end(),
                       [&](const QRect& area) { return area.contains(framed); });
}

}  // namespace lumograph::ui::WindowPlacement
