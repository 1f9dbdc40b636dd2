#include "menuwright/close_window_action.h"

#include "menuwright/close_guard.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace menuwright {

namespace {

// Whether a modal dialog is open over `window` (or over the whole application).
bool blockedByDialog(const QWidget* window) {
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible()) continue;
        if (other->windowModality() == Qt::ApplicationModal) return true;
        if (other->windowModality() == Qt::WindowModal) {
            // It blocks the window it belongs to and the windows that one belongs to.
            for (QWidget* parent = other->parentWidget(); parent != nullptr;) {
                QWidget* top = parent->window();
                if (top == window) return true;
                parent = top->parentWidget();
            }
        }
    }
    return false;
}

}  // namespace

CloseWindowAction CloseWindowAction::standard() {
    return {[] {
        QWidget* window = QApplication::activeWindow();
        if (window == nullptr || window->windowModality() != Qt::NonModal) return;
        if (blockedByDialog(window)) return;
        window->close();
    }};
}

CloseWindowAction CloseWindowAction::guarded(CloseGuard& guard) {
    QPointer<CloseGuard> target(&guard);
    return {[target] {
        if (target) target->closeKeyWindow();
    }};
}

CloseWindowAction CloseWindowAction::guarded() {
    return {[] { CloseGuard::shared().closeKeyWindow(); }};
}

}  // namespace menuwright
