/*
 * Turns a symbol name into a coloured pixmap: the name is checked against a fixed table, mapped to
 * an SVG resource, drawn at the screen's resolution and recoloured. Finished pixmaps are kept in
 * Qt's pixmap cache, so repeated paints skip the drawing. A name outside the table is drawn as
 * "app.fill".
 */
#include "sidelist/views/symbol_icons.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>

namespace sidelist::SymbolIcons {

namespace {

// The symbol names the feed may use that have an icon of ours; each is drawn from
// ":/Sidelist_Sidelist.bundle/icons/<name>.svg".
const QSet<QString>& table() {
    static const QSet<QString> names{
        QStringLiteral("app.fill"),      QStringLiteral("square.grid.2x2.fill"),
        QStringLiteral("arrow.up.forward.app"), QStringLiteral("doc.text"),
        QStringLiteral("photo"),         QStringLiteral("camera"),
        QStringLiteral("map"),           QStringLiteral("checklist"),
        QStringLiteral("clock"),         QStringLiteral("calendar"),
        QStringLiteral("folder"),        QStringLiteral("chart.bar"),
    };
    return names;
}

}  // namespace

bool has(const QString& symbol) { return table().contains(symbol); }

QString path(const QString& symbol) {
    const QString name = has(symbol) ? symbol : QStringLiteral("app.fill");
    return QStringLiteral(":/Sidelist_Sidelist.bundle/icons/") + name + QStringLiteral(".svg");
}

QPixmap render(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio) {
    const QString resource = path(symbol);
    // The key holds everything that changes the pixels. It uses the resolved resource, so all
    // unknown names share one entry, and 17 digits keep close ratios apart.
    const QString key = QStringLiteral("sidelist.symbol:") + resource + u':' + QString::number(size) +
                        u':' + QString::number(color.rgba(), 16) + u':' +
                        QString::number(devicePixelRatio, 'g', 17);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;

    // A size of 20 at a ratio of 1.5 gives 30 pixels. At least one is kept, since an image of zero
    // size cannot be painted on.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(resource);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // SourceIn keeps the fill only where the icon left opacity, so the SVG gives the shape and
        // its own colours are lost. This relies on the image starting out transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Makes 30 pixels at 1.5 count as 20 points when drawn.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace sidelist::SymbolIcons
