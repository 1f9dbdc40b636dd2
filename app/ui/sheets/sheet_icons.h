#pragma once

#include <QIcon>
#include <QPalette>

namespace lumograph::app {

// The sheets' icons: the desktop theme's icon when there is one, else our own drawing
// in the palette's text colour.
//
//   symbol          theme name     our drawing
//   minus.circle    list-remove    icons/minus.circle.svg  (a section row's delete button)
QIcon deleteRowIcon(const QPalette& palette);

}  // namespace lumograph::app
