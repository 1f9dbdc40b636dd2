// The Help menu's item: "<application name> Help".
//
// Threads: `action` is called on the main thread.
#pragma once

#include <QKeySequence>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace menuwright {

struct MenuHelp {
    QString appName;                      // shown in the item's title
    std::optional<QKeySequence> shortcut;  // none by default
    std::function<void()> action;

    // An item without a shortcut that opens `url` in the user's browser. Only https
    // addresses are opened; anything else is ignored.
    static MenuHelp opening(const QString& appName, const QUrl& url);
};

}  // namespace menuwright
