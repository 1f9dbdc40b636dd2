/*
 * Builds the application menu from a set of hooks. addTo() goes through the items in display
 * order, leaves out the optional ones whose hook is empty, and has addItem() make and connect the
 * rest. The hooks are copied into the connections, so the ApplicationMenu itself may be gone once
 * addTo() has returned.
 */
#include "menuwright/application_menu.h"

#include "window_shortcuts.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace menuwright {

namespace {

// An "&" in a title would mark a mnemonic.
QString literal(QString text) {
    // "R&D" becomes "R&&D", which the menu shows as "R&D" again.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QAction* addItem(QMenu& menu, const QString& title, const char* name,
                 const std::function<void()>& hook, const QKeySequence& shortcut = {}) {
    QAction* action = menu.addAction(title);
    action->setObjectName(QString::fromLatin1(name));
    // Keeps Qt from moving the item to another menu on macOS because of its title.
    action->setMenuRole(QAction::NoRole);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        shareWithEveryWindow(*action);
    }
    QObject::connect(action, &QAction::triggered, &menu, [hook] { hook(); });
    return action;
}

}  // namespace

QMenu* ApplicationMenu::addTo(QMenuBar& bar) const {
    QMenu* menu = bar.addMenu(literal(appName));
    menu->setObjectName(QStringLiteral("applicationMenu"));

    if (about) addItem(*menu, QStringLiteral("About ") + literal(appName), "about", about);
    if (moreApps) addItem(*menu, QStringLiteral("More Apps…"), "moreApps", moreApps);
    if (checkForUpdates)
        addItem(*menu, QStringLiteral("Check for Updates…"), "checkForUpdates", checkForUpdates);
    if (settings) {
        if (!menu->isEmpty()) menu->addSeparator();
        addItem(*menu, QStringLiteral("Settings…"), "settings", settings,
                QKeySequence(Qt::CTRL | Qt::Key_Comma));
    }
    // With no other hook set the menu is still empty here, and Quit stands without a separator.
    if (!menu->isEmpty()) menu->addSeparator();
    const std::function<void()> quitHook = quit ? quit : [] { QCoreApplication::quit(); };
    addItem(*menu, QStringLiteral("Quit"), "quit", quitHook, QKeySequence(Qt::CTRL | Qt::Key_Q));
    return menu;
}

}  // namespace menuwright
