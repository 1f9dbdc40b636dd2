/*
 * Each text style is the body font run through scaled() with a factor and a weight, and the
 * colours are worked out from the arguments, so nothing is stored and a caller asks again after a
 * font or palette change.
 */
#include "sidebar_style.h"

namespace lumograph::app::SidebarStyle {

namespace {

QFont scaled(const QFont& body, double factor, QFont::Weight weight = QFont::Normal) {
    QFont font = body;
    // pointSizeF() is -1 for a font sized in pixels, so that case scales the pixel size instead:
    // 13 pixels at 0.85 become 11.
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF() * factor);
    } else {
        font.setPixelSize(qRound(body.pixelSize() * factor));
    }
    font.setWeight(weight);
    return font;
}

}  // namespace

QFont headline(const QFont& body) { return scaled(body, 1.0, QFont::DemiBold); }
QFont caption(const QFont& body) { return scaled(body, 0.85); }
QFont caption2(const QFont& body) { return scaled(body, 0.8, QFont::DemiBold); }
QFont callout(const QFont& body) { return scaled(body, 0.93); }
QFont title2(const QFont& body) { return scaled(body, 1.45, QFont::DemiBold); }
QFont sectionHeader(const QFont& body) { return scaled(body, 0.85, QFont::DemiBold); }

QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QColor secondary(const QPalette& palette) { return withAlpha(palette.color(QPalette::Text), 0.55); }

QColor withAlpha(QColor color, double opacity) {
    // Multiplies the alpha already there: 0.5 at 0.55 gives 0.275.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace lumograph::app::SidebarStyle
