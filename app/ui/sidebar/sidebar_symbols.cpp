/*
 * Draws a named icon as a one-colour pixmap and keeps the result in Qt's application-wide
 * QPixmapCache. A request goes from the cache to the symbols table, then to the theme or resource
 * icon, which is painted and recoloured.
 */
#include "sidebar_symbols.h"

#include <QIcon>
#include <QPainter>
#include <QPixmapCache>

namespace lumograph::app::SidebarSymbols {

namespace {

struct Symbol {
    const char* name;
    const char* theme;
};
constexpr Symbol symbols[] = {
    {"doc.richtext.fill", "x-office-document"},
    {"doc.richtext", "x-office-document"},
};

}  // namespace

QPixmap tinted(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    // Painted often (the report card on every repaint): each tint is drawn once.
    const QString key = QStringLiteral("sidebar-symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(size)
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    QIcon icon;
    for (const Symbol& symbol : symbols) {
        if (name != QLatin1String(symbol.name)) continue;
        const QString own = QStringLiteral(":/sidebar/icons/") + name + QStringLiteral(".svg");
        icon = QIcon::fromTheme(QString::fromLatin1(symbol.theme), QIcon(own));
    }
    // The drawing is done in physical pixels: size 16 at ratio 1.5 is 24 by 24.
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    if (icon.isNull()) return pixmap;
    QPainter painter(&pixmap);
    icon.paint(&painter, QRect(0, 0, pixels, pixels));
    // SourceIn keeps the icon's alpha and replaces its colours, so soft edges stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    // Set only after painting: the painter would otherwise scale the rectangle, already in
    // physical pixels, a second time.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace lumograph::app::SidebarSymbols
