#pragma once

class QWidget;

namespace lumograph::ui {

// Shows `window` and brings it to the front with the keyboard, restoring it first when it
// is minimised: window managers offer minimising even to windows that ask not to be, and
// showing a minimised window leaves it minimised. Main thread only.
void bringForward(QWidget& window);

}  // namespace lumograph::ui
