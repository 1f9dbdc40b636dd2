// What "Close Window" does.
//
// Threads: `run` is called on the main thread.
#pragma once

#include <functional>

namespace menuwright {

class CloseGuard;

struct CloseWindowAction {
    std::function<void()> run;

    // Closes the application's active window as its own close request would (its
    // closeEvent and filters decide). Does nothing without an active window, or when the
    // active window is a modal dialog: a dialog closes through its own buttons.
    static CloseWindowAction standard();

    // Closes the active window through `guard` (CloseGuard::closeKeyWindow()).
    static CloseWindowAction guarded(CloseGuard& guard);
    static CloseWindowAction guarded();  // through CloseGuard::shared()
};

}  // namespace menuwright
