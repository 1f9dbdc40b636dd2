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
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(image);
}

}  // namespace

QIcon deleteRowIcon(const QPalette& palette) {
    const QString theme = QStringLiteral("list-remove");
    if (QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        icon.addPixmap(drawn(QStringLiteral(":/sheets/icons/minus.circle.svg"), size,
                             palette.color(QPalette::Active, QPalette::WindowText)));
        icon.addPixmap(drawn(QStringLiteral(":/sheets/icons/minus.circle.svg"), size,
                             palette.color(QPalette::Disabled, QPalette::WindowText)),
                       QIcon::Disabled);
    }
    return icon;
}

}  // namespace lumograph::app
