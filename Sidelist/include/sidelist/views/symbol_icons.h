#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The package's own icons for the feed's symbol names, drawn from small SVGs in its
// resources, and the tile colours. Main thread (pixmaps).
namespace sidelist::SymbolIcons {

// Whether the bundled table has an icon for the symbol name.
bool has(const QString& symbol);

// The resource path of the symbol's icon, or of "app.fill" when the table has none.
QString path(const QString& symbol);

// The symbol drawn in one colour in a square of `size` device-independent pixels.
QPixmap render(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio);

}  // namespace sidelist::SymbolIcons
