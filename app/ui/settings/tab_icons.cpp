/*
 * Picks a tab icon from the desktop theme, or else renders the bundled SVG at several sizes and
 * tints it.
 */
#include "settings/tab_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace lumograph::ui {

namespace {

QString themeName(const QString& symbol) {
    // Any symbol other than "hand.raised" gets the grid icon's theme name.
    if (symbol == QStringLiteral("hand.raised")) return QStringLiteral("preferences-system-privacy");
    return QStringLiteral("view-app-grid");
}

QPixmap drawn(const QString& symbol, int size, const QColor& color) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(QStringLiteral(":/settings/icons/") + symbol + QStringLiteral(".svg"))
        .render(&painter, QRectF(0, 0, size, size));
    // SourceIn replaces the colour but keeps the drawn shape's alpha: with an opaque colour, a
    // pixel at alpha 128 stays at 128.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(image);
}

}  // namespace

QIcon tabIcon(const QString& symbol, const QPalette& palette) {
    const QString theme = themeName(symbol);
    if (QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    QIcon icon;
    // The colour is fixed in the pixmaps, so a later palette change needs a new icon.
    for (const int size : {16, 24, 32, 48}) icon.addPixmap(drawn(symbol, size, palette.color(QPalette::WindowText)));
    return icon;
}

}  // namespace lumograph::ui
