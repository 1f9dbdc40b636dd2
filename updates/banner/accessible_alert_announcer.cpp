#include "updates/banner/accessible_alert_announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

namespace lumograph {

void AccessibleAlertAnnouncer::announce(const QString& text) {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) return;
    QObject* target = window;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        if (auto* status = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            status->showMessage(text, 15000);
            target = status;
        }
    }
    QAccessibleEvent event(target, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

}  // namespace lumograph
