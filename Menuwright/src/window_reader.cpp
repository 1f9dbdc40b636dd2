/*
 * Reports, through a callback, the window that a zero-size child widget sits in. The constructor,
 * a new parent and a Show event all lead to reportIfNew(), which compares with reported_ so that
 * the same window is not reported twice in a row.
 */
#include "menuwright/window_reader.h"

#include <QEvent>

namespace menuwright {

WindowReader::WindowReader(Found found, QWidget* parent)
    : QWidget(parent), found_(std::move(found)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    if (parent != nullptr) reportIfNew();
}

QWidget* WindowReader::currentWindow() const {
    // A widget without a parent is a window of its own, not a reader inside one.
    return parentWidget() != nullptr ? window() : nullptr;
}

void WindowReader::reportIfNew() {
    QWidget* window = currentWindow();
    if (window == nullptr) {
        reported_ = nullptr;
        return;
    }
    if (window == reported_) return;
    reported_ = window;
    if (found_) found_(window);
}

void WindowReader::update(Found found) {
    // The new callback has not heard of any window, so it is called even when the window equals
    // reported_.
    found_ = std::move(found);
    QWidget* window = currentWindow();
    reported_ = window;
    if (window != nullptr && found_) found_(window);
}

bool WindowReader::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) reportIfNew();
    return handled;
}

}  // namespace menuwright
