#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace lumograph::app {

// The text styles and colours the sidebar and the empty-report screen share, made from the
// application's font and the widget's palette: the body font is the application font, the
// others are sized relative to it.
//
// Threads: main thread only.
namespace SidebarStyle {

QFont headline(const QFont& body);   // body size, semibold
QFont caption(const QFont& body);    // smaller
QFont caption2(const QFont& body);   // smaller still, semibold (badges)
QFont callout(const QFont& body);    // a little smaller than body
QFont title2(const QFont& body);     // larger, semibold
QFont sectionHeader(const QFont& body);

QColor accent(const QPalette& palette);
// The secondary text colour: the text colour, partly transparent.
QColor secondary(const QPalette& palette);
QColor withAlpha(QColor color, double opacity);

}  // namespace SidebarStyle

}  // namespace lumograph::app
