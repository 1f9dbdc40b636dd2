#pragma once

class QWidget;

namespace lumograph::app::wheel_guard {

// Qt's drop-down lists, date and spin boxes and sliders take the mouse wheel whenever the
// pointer passes over them, so scrolling a panel full of them silently changes what they
// choose. A guarded control leaves the wheel to the widgets around it (the panel scrolls
// instead) and no longer takes the keyboard focus from the wheel.
//
// Threads: main thread only, like the controls.

enum class WhileFocused {
    passes,  // the wheel never changes the control
    turns,   // the wheel changes it while it has the keyboard focus
};

void guard(QWidget& control, WhileFocused whileFocused = WhileFocused::passes);

// Guards every drop-down list, date or spin box and slider inside `root` (scroll bars
// keep the wheel).
void guardAll(QWidget& root);

}  // namespace lumograph::app::wheel_guard
