/*
 * Restores a minimised window first, then shows, raises and activates it.
 */
#include "settings/bring_forward.h"

#include <QWidget>

namespace lumograph::ui {

void bringForward(QWidget& window) {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace lumograph::ui
