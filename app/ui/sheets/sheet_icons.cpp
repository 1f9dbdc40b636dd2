/*
 * Supplies the icons of a section row, rendering a bundled SVG as a mask filled with a palette
 * colour where the theme has none. The colour is fixed into the pixmaps, so a drawn icon does not
 * follow a later palette change.
 */
#include "sheet_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace lumograph::app {

namespace {

QPixmap drawn(const QString& file, int size, const QColor& color) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(file).render(&painter, QRectF(0, 0, size, size));
    // SourceIn keeps the alpha already in the image and replaces its colour, so the drawing gives
    // the shape alone and its own colours do not show.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    // The painter must let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(image);
}

// The theme's icon, else our drawing in `role`'s colour (dimmed when disabled).
QIcon themedOrDrawn(const QString& theme, const QString& file, const QPalette& palette, QPalette::ColorRole role) {
    if (QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        icon.addPixmap(drawn(file, size, palette.color(QPalette::Active, role)));
        icon.addPixmap(drawn(file, size, palette.color(QPalette::Disabled, role)), QIcon::Disabled);
    }
    return icon;
}

}  // namespace

QIcon deleteRowIcon(const QPalette& palette) {
    return themedOrDrawn(QStringLiteral("list-remove"), QStringLiteral(":/sheets/icons/minus.circle.svg"), palette,
                         QPalette::WindowText);
}

QIcon dragHandleIcon(const QPalette& palette) {
    return themedOrDrawn(QStringLiteral("list-drag-handle-symbolic"),
                         QStringLiteral(":/sheets/icons/line.3.horizontal.svg"), palette, QPalette::PlaceholderText);
}

}  // namespace lumograph::app
