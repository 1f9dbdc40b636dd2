/*
 * Puts an action on ordinary, non-modal top-level windows so that its application shortcut keeps a
 * visible holder. Windows visible at the start get it at once, later ones when their Show event
 * passes the application-wide event filter.
 */
#include "window_shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace menuwright {

namespace {

bool takesShortcuts(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    return widget->windowModality() == Qt::NonModal;
}

void give(QAction& action, QWidget* window) {
    // Show comes again each time a window is reopened, so windows that already hold the action are
    // skipped.
    if (takesShortcuts(window) && !window->actions().contains(&action)) window->addAction(&action);
}

// Lives as a child of the action, so it stops when the action goes.
class WindowWatcher : public QObject {
public:
    explicit WindowWatcher(QAction& action) : QObject(&action), action_(action) {
        qApp->installEventFilter(this);
        // The filter hears only future Show events; windows already on screen are handled here.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) give(action_, window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            give(action_, static_cast<QWidget*>(watched));
        return false;
    }

private:
    QAction& action_;
};

}  // namespace

void shareWithEveryWindow(QAction& action) {
    action.setShortcutContext(Qt::ApplicationShortcut);
    new WindowWatcher(action);
}

}  // namespace menuwright
