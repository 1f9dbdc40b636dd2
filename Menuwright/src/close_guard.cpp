/*
 * Puts shouldClose in front of closing a window. Requests come in two ways: as close events that
 * eventFilter() sees on attached windows, and as direct calls that ask first and then use
 * closeAtOnce(). While close() runs there, closing_ names the window, so the filter lets the
 * guard's own close event pass and does not ask twice.
 */
#include "menuwright/close_guard.h"

#include "menuwright/window_reader.h"

#include <QApplication>
#include <QCloseEvent>

namespace menuwright {

CloseGuard::CloseGuard(QObject* parent) : QObject(parent) {}

CloseGuard& CloseGuard::shared() {
    static QPointer<CloseGuard> instance;
    // The pointer turns null when the application object deletes the guard; the next call then
    // makes a new one.
    if (!instance) instance = new CloseGuard(QCoreApplication::instance());
    return *instance;
}

void CloseGuard::attach(QWidget* window) {
    if (window == nullptr) return;
    window = window->window();
    main_ = window;
    // Installing a filter that is already installed keeps one copy of it.
    window->installEventFilter(this);
}

bool CloseGuard::allowed() const {
    return !shouldClose || shouldClose();
}

void CloseGuard::closeAtOnce(QWidget* window) {
    // A closeEvent may close a second window through the guard; restoring the old value keeps the
    // outer one marked.
    const QPointer<QWidget> previous = closing_;
    closing_ = window;
    window->close();
    closing_ = previous;
}

void CloseGuard::handleCloseClick(QObject* sender) {
    QWidget* window = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(sender)) window = widget->window();
    if (window == nullptr) window = main_;
    if (window == nullptr) return;
    if (allowed()) closeAtOnce(window);
}

bool CloseGuard::closeIfAllowed(QWidget* window) {
    const bool answer = allowed();
    if (answer && window != nullptr) closeAtOnce(window);
    return answer;
}

void CloseGuard::closeKeyWindow() {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) return;
    if (window == main_) {
        if (allowed()) closeAtOnce(window);
        return;
    }
    window->close();
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || window == closing_) return false;
    if (allowed()) return false;  // the close goes on as the window itself decides
    // Returning true keeps the event from the window's closeEvent, and ignoring it makes close()
    // leave the window open.
    event->ignore();
    return true;
}

void guardsWindowClose(QWidget& view, CloseGuard& guard) {
    QPointer<CloseGuard> target(&guard);
    // The view owns the reader, while the guard is held weakly because it may be destroyed first.
    auto* reader = new WindowReader(
        [target](QWidget* window) {
            if (target) target->attach(window);
        },
        &view);
    reader->lower();
    reader->show();
}

}  // namespace menuwright
