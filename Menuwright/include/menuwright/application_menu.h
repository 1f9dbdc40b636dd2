// The first menu of the menu bar, named after the application: About, More Apps…,
// Check for Updates…, Settings… (Ctrl+,) and Quit (Ctrl+Q). The application decides
// what each item does.
//
// Threads: main thread only; the hooks are called there.
#pragma once

#include <QString>

#include <functional>

class QMenu;
class QMenuBar;

namespace menuwright {

struct ApplicationMenu {
    QString appName;
    // An item whose hook is empty is left out, except Quit, which then quits the
    // application (QCoreApplication::quit()).
    std::function<void()> about;
    std::function<void()> checkForUpdates;
    std::function<void()> moreApps;
    std::function<void()> settings;
    std::function<void()> quit;

    // Adds the menu at the end of `bar` (call it first, so that it comes first). Its
    // actions carry the object names "about", "checkForUpdates", "moreApps", "settings"
    // and "quit". The shortcuts of Settings… and Quit work in every window.
    QMenu* addTo(QMenuBar& bar) const;
};

}  // namespace menuwright
