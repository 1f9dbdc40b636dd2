#pragma once

#include <QIcon>
#include <QPalette>

namespace lumograph::app {

// The sheets' icons: the desktop theme's icon when there is one, else our own drawing
// in the palette's text colour.
//
//   symbol             theme name                  our drawing
//   minus.circle       list-remove                 icons/minus.circle.svg       (a section row's delete button)
//   line.3.horizontal  list-drag-handle-symbolic   icons/line.3.horizontal.svg  (a section row's drag handle)
QIcon deleteRowIcon(const QPalette& palette);
QIcon dragHandleIcon(const QPalette& palette);

}  // namespace lumograph::app
