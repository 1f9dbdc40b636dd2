/*
 * Adds the shared "Close Window" and Help items to an application's menus. The overloads without a
 * language fetch the package's language and pass it to the full ones, which take the item titles
 * from the text tables and connect the actions. Each connection holds its own copy of the
 * callback, so the MenuBaseline need not outlive the call.
 */
#include "menuwright/menu_baseline.h"

#include "menuwright/menuwright_language.h"
#include "window_shortcuts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace menuwright {

QString MenuBaseline::closeWindowTitle(const QString& language) {
    return MenuwrightLanguage::text(QStringLiteral("Close Window"), language);
}

QString MenuBaseline::helpTitle(const QString& appName, const QString& language) {
    // The name goes in after the lookup, so one table entry serves every application: "%1 Help"
    // with "Notes" gives "Notes Help". A missing entry gives the key back, which still has its
    // "%1".
    return MenuwrightLanguage::text(QStringLiteral("%1 Help"), language).arg(appName);
}

QAction* MenuBaseline::addCloseWindow(QMenu& fileMenu, QAction* before) const {
    return addCloseWindow(fileMenu, before, MenuwrightLanguage::resolve());
}

QAction* MenuBaseline::addCloseWindow(QMenu& fileMenu, QAction* before,
                                      const QString& language) const {
    auto* action = new QAction(closeWindowTitle(language), &fileMenu);
    action->setObjectName(QStringLiteral("closeWindow"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    fileMenu.insertAction(before, action);
    shareWithEveryWindow(*action);
    const std::function<void()> run = close.run;
    QObject::connect(action, &QAction::triggered, &fileMenu, [run] {
        // An empty callback leaves the item in the menu but without effect; calling an empty
        // std::function would throw.
        if (run) run();
    });
    return action;
}

QMenu* MenuBaseline::addHelpMenu(QMenuBar& bar) const {
    return addHelpMenu(bar, MenuwrightLanguage::resolve());
}

QMenu* MenuBaseline::addHelpMenu(QMenuBar& bar, const QString& language) const {
    if (!help) return nullptr;
    QMenu* menu = bar.addMenu(QStringLiteral("Help"));
    menu->setObjectName(QStringLiteral("helpMenu"));
    QString title = helpTitle(help->appName, language);
    // Doubled only after the name is in the title, so an "&" from either the name or the
    // translation is shown as written.
    QAction* item = menu->addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
    item->setObjectName(QStringLiteral("help"));
    item->setMenuRole(QAction::NoRole);
    if (help->shortcut) item->setShortcut(*help->shortcut);
    const std::function<void()> action = help->action;
    QObject::connect(item, &QAction::triggered, menu, [action] {
        if (action) action();
    });
    if (helpItems) helpItems(*menu);
    return menu;
}

}  // namespace menuwright
