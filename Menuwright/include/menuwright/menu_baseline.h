// The menu items every application of the package keeps: "Close Window" (Ctrl+W) in
// the File menu and, when a help item is given, a Help menu holding it.
//
// "Close Window" is an application-wide shortcut: it acts on whichever window of the
// application is active, also when the window holding the menu bar is closed. Install it
// once per application (two actions with the same shortcut would cancel each other).
// The titles are the package's texts in its language (MenuwrightLanguage).
//
// Threads: main thread only.
#pragma once

#include "menuwright/close_window_action.h"
#include "menuwright/menu_help.h"

#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;

namespace menuwright {

struct MenuBaseline {
    CloseWindowAction close;
    std::optional<MenuHelp> help;                // without one there is no Help menu
    std::function<void(QMenu& help)> helpItems;  // adds extra items after the help item

    // Puts "Close Window" into `fileMenu` before `before` (at the end when null); the
    // action's object name is "closeWindow". Texts in `language` (by default the
    // package's language).
    QAction* addCloseWindow(QMenu& fileMenu, QAction* before = nullptr) const;
    QAction* addCloseWindow(QMenu& fileMenu, QAction* before, const QString& language) const;

    // Adds the menu "Help" at the end of `bar` with the help item ("help") and the extra
    // items; returns it, or null when there is no help item.
    QMenu* addHelpMenu(QMenuBar& bar) const;
    QMenu* addHelpMenu(QMenuBar& bar, const QString& language) const;

    // The two titles, as the menus show them.
    static QString closeWindowTitle(const QString& language);
    static QString helpTitle(const QString& appName, const QString& language);
};

}  // namespace menuwright
