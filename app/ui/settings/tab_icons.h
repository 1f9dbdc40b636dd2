#pragma once

#include <QIcon>
#include <QPalette>
#include <QString>

namespace lumograph::ui {

// The Settings tab icons: the desktop theme's icon when it has one, else our own SVG
// drawn in the palette's text colour. Main thread.
//
// | symbol           | theme name                 | bundled                         |
// |------------------|----------------------------|---------------------------------|
// | hand.raised      | preferences-system-privacy | :/settings/icons/hand.raised.svg |
// | square.grid.2x2  | view-app-grid              | :/settings/icons/square.grid.2x2.svg |
QIcon tabIcon(const QString& symbol, const QPalette& palette);

}  // namespace lumograph::ui
