#pragma once

#include <QVariant>
#include <QWidget>

namespace lumograph::updates {

// Every window of the standard user driver carries this dynamic property set to true, so
// other code can tell the updater's windows from the application's own.
inline constexpr const char* updaterWindowProperty = "lumographUpdaterWindow";

inline void markAsUpdaterWindow(QWidget* window) {
    window->setProperty(updaterWindowProperty, true);
}

inline bool isUpdaterWindow(const QWidget* window) {
    return window != nullptr && window->property(updaterWindowProperty).toBool();
}

}  // namespace lumograph::updates
