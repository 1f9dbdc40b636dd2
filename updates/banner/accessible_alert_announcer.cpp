/*
 * Turns a text into a status bar message plus an accessibility event aimed at the widget that
 * shows it. The target is looked up anew on each call.
 */
#include "updates/banner/accessible_alert_announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

namespace lumograph {

AccessibleAlertAnnouncer::AccessibleAlertAnnouncer(Post post) : post_(std::move(post)) {
    // Calling an empty std::function throws, so this default lets announce() use post_ unchecked.
    if (!post_) post_ = [](QAccessibleEvent* event) { QAccessible::updateAccessibility(event); };
}

void AccessibleAlertAnnouncer::announce(const QString& text) {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        // In the background: the first main window on screen.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) != nullptr && w->isVisible()) {
                window = w;
                break;
            }
    }
    // Without a window the text is dropped.
    if (window == nullptr) return;
    QObject* target = window;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (auto* status = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Five seconds, as long as the application's own announcements stay.
            status->showMessage(text, 5000);
            target = status;
        }
    }
    // The event lives on the stack, so a Post must not keep the pointer.
    QAccessibleEvent event(target, QAccessible::Alert);
    post_(&event);
}

}  // namespace lumograph
