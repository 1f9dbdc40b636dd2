#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace lumograph::app {

// The symbols of the sidebar and the empty-report screen, drawn in one colour: the desktop
// theme's icon when there is one, else our own copy in the resources
// (":/sidebar/icons/<name>.svg").
//
// | symbol             | theme icon        | shown in                          |
// |--------------------|-------------------|-----------------------------------|
// | doc.richtext.fill  | x-office-document | the sidebar's report card         |
// | doc.richtext       | x-office-document | the empty-report screen           |
//
// Threads: main thread only (icons and pixmaps).
namespace SidebarSymbols {

// The symbol `size` device-independent pixels square, every opaque pixel in `color`.
QPixmap tinted(const QString& name, int size, const QColor& color, qreal devicePixelRatio);

}  // namespace SidebarSymbols

}  // namespace lumograph::app
