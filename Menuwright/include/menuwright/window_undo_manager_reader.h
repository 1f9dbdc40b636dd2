// Tells a callback which undo stack a widget's window offers.
//
// A window offers an undo stack by owning one: the first QUndoStack among the window's
// direct children (windowUndoStack()). The reader watches one view: its callback receives
// the stack (or null) each time the view is shown, and afterwards again whenever the
// stack changes (the view moves to another window, or the window gains or loses its
// stack). Changes of the stack are noticed on the next turn of the event loop, once the
// new stack is fully built.
//
// Threads: main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUndoStack>
#include <QWidget>

#include <functional>

namespace menuwright {

// The undo stack that `widget`'s window offers, or null.
QUndoStack* windowUndoStack(const QWidget* widget);

class WindowUndoManagerReader : public QObject {
    Q_OBJECT

public:
    using Found = std::function<void(QUndoStack* undoManager)>;

    // Watches `view`; the reader is a child of the view and ends with it.
    WindowUndoManagerReader(QWidget& view, Found found);

    // The stack last given to the callback.
    QUndoStack* undoManager() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void refreshLater();
    void refresh();

    QPointer<QWidget> view_;
    QPointer<QWidget> window_;
    Found found_;
    QPointer<QUndoStack> current_;
    const QObject* currentIdentity_ = nullptr;  // compared only, never dereferenced
    bool appeared_ = false;
    bool refreshQueued_ = false;
};

// Applies a WindowUndoManagerReader to `view` with `found` as its callback.
WindowUndoManagerReader* windowUndoManager(QWidget& view,
                                           WindowUndoManagerReader::Found found);

}  // namespace menuwright
