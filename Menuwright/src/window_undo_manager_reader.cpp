/*
 * Tells a callback which QUndoStack belongs to the window holding a view. Event filters on the
 * view and its window drive it: showing the view reports at once, while a new parent or a child
 * added to or removed from the window queues a refresh() that reports only a change. Nothing is
 * reported before the view's first Show.
 */
#include "menuwright/window_undo_manager_reader.h"

#include <QEvent>

namespace menuwright {

QUndoStack* windowUndoStack(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    // Only direct children count, so a stack owned by a nested widget is not taken for the
    // window's.
    return widget->window()->findChild<QUndoStack*>(QString(), Qt::FindDirectChildrenOnly);
}

WindowUndoManagerReader::WindowUndoManagerReader(QWidget& view, Found found)
    : QObject(&view), view_(&view), found_(std::move(found)) {
    view.installEventFilter(this);
    watchWindow();
}

void WindowUndoManagerReader::watchWindow() {
    QWidget* window = view_ ? view_->window() : nullptr;
    if (window == window_) return;
    // When the view is itself the window, the constructor's filter already covers it, and removing
    // that would cut off the view's own events.
    if (window_ && window_ != view_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != view_) window_->installEventFilter(this);
}

void WindowUndoManagerReader::refreshLater() {
    // A child being added is not fully built yet when its parent hears of it.
    if (refreshQueued_) return;
    // Several child events before the queued call runs collapse into one; refresh() clears the
    // flag first so that later events can queue again.
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, &WindowUndoManagerReader::refresh, Qt::QueuedConnection);
}

void WindowUndoManagerReader::refresh() {
    refreshQueued_ = false;
    if (!appeared_) return;
    QUndoStack* stack = windowUndoStack(view_);
    // A stack that was destroyed leaves a null pointer behind; it still counts as a change.
    const bool changed = stack != currentIdentity_ || (currentIdentity_ != nullptr && !current_);
    if (!changed) return;
    current_ = stack;
    currentIdentity_ = stack;
    if (found_) found_(stack);
}

bool WindowUndoManagerReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Show:
            appeared_ = true;
            watchWindow();
            current_ = windowUndoStack(view_);
            currentIdentity_ = current_;
            if (found_) found_(current_);
            break;
        case QEvent::ParentChange:
            watchWindow();
            refreshLater();
            break;
        default:
            break;
        }
    }
    if (watched == window_ &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        refreshLater();
    }
    return false;
}

WindowUndoManagerReader* windowUndoManager(QWidget& view,
                                           WindowUndoManagerReader::Found found) {
    return new WindowUndoManagerReader(view, std::move(found));
}

}  // namespace menuwright
