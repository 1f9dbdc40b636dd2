// Makes closing one window ask first.
//
// attach() installs the guard as a close-event filter on a window: every request to
// close it (its title-bar close button, the window manager, a close() call) first asks
// shouldClose, and the window stays open when it answers false. The guard remembers the
// last window attached as `main`, weakly: a window that is destroyed is forgotten. A
// window attached earlier keeps its filter and so keeps asking.
//
// Threads: main thread only, like the windows it watches.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace menuwright {

class CloseGuard : public QObject {
    Q_OBJECT

public:
    explicit CloseGuard(QObject* parent = nullptr);

    // The process-wide guard, made on first use and owned by the application object.
    // Needs a QApplication.
    static CloseGuard& shared();

    // Whether the guarded window may close. The default always answers true; the
    // application that guards a window replaces it. An empty function counts as true.
    std::function<bool()> shouldClose = [] { return true; };

    // Makes `window` (a top-level widget) the guarded window and routes its close
    // requests through the guard. Attaching the same window again changes nothing.
    void attach(QWidget* window);

    // The guarded window, or null.
    QWidget* main() const { return main_; }

    // A close request from `sender`: the window to close is the sender's window when the
    // sender is a widget, else the guarded window; it closes when shouldClose allows.
    void handleCloseClick(QObject* sender);

    // Asks shouldClose; when it answers true, closes `window` at once (without asking
    // again). Returns the answer.
    bool closeIfAllowed(QWidget* window);

    // Closes the active window: through the guard when it is the guarded window,
    // otherwise as its own close request (so its own rules and filters apply). With no
    // active window nothing happens.
    void closeKeyWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool allowed() const;
    void closeAtOnce(QWidget* window);

    QPointer<QWidget> main_;
    QPointer<QWidget> closing_;  // the window the guard itself is closing right now
};

// Guards the window that shows `view`, once it is in one: a WindowReader behind the
// view attaches that window to `guard`.
void guardsWindowClose(QWidget& view, CloseGuard& guard = CloseGuard::shared());

}  // namespace menuwright
