#pragma once

#include "updates/banner/update_window_candidate.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

class QToolBar;

namespace lumograph {

class UpdateBanner;

// Puts the update bar into one application window and keeps it there while an offer is
// shown.
//
// Where the bar goes in a window with a title bar (the slot above the window's content):
//  - a descendant widget named "titlebarAccessorySlot" (any QWidget; a vertical layout
//    without margins is given to it when it has none): the bar is the slot's first item;
//  - otherwise a QMainWindow: a row of its own in the top tool bar area, below any tool
//    bars, directly above the central widget;
//  - otherwise any other window: its content is pushed down by the bar's height (the
//    window's top contents margin), and the bar sits in the space freed.
// In every case the bar's height comes out of the content area; the window is not grown.
// A frameless window gets the bar as an overlay along the top edge of its content (the
// central widget of a QMainWindow), covering what is under it.
//
// The host follows the windows through an application-wide event filter: when the bar's
// window closes, is hidden or is minimised, the bar moves to another suitable window on the
// next event-loop turn; when no window is suitable, it is attached as soon as a window
// becomes active. Wayland compositors do not tell clients about minimising, so there the bar
// stays in a minimised window.
//
// The update framework marks its own windows (updates/framework/updater_window.h); those
// never get the bar and are the windows centerUpdaterWindows() moves. Wayland ignores client moves, so the centring only takes
// effect on X11.
//
// Threading: main thread only.
class UpdateBannerHost final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* slotObjectName = "titlebarAccessorySlot";

    explicit UpdateBannerHost(UpdateBanner& banner);
    ~UpdateBannerHost() override;

    void attach(QWidget* window);
    void detach();
    // Installs the window observers, once.
    void observeWindows();
    // Detaches and removes the window observers.
    void uninstall();
    // Attaches the bar to the target window when an offer is shown and the bar is in no
    // window.
    void reattachIfNeeded();

    // The window the bar is in, or none.
    QWidget* window() const { return window_; }
    // The bar itself while attached, or none.
    QWidget* bar() const { return bar_; }
    bool isObserving() const { return observing_; }

    // The application's top-level windows, most recently active first, each with its
    // snapshot.
    static std::vector<std::pair<QWidget*, UpdateWindowCandidate>> candidates();
    static UpdateWindowCandidate snapshot(QWidget* window);
    // The window the bar should go to, or none.
    static QWidget* targetWindow();
    static bool isUpdaterWindow(const QWidget* window);
    // Centres the update framework's visible windows on `frame`, keeping their sizes.
    static void centerUpdaterWindows(const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowGone(QWidget* window);
    void placeBar();

    UpdateBanner& banner_;
    QPointer<QWidget> window_;
    QPointer<QWidget> bar_;
    QPointer<QToolBar> toolBar_;      // the bar's row in a QMainWindow
    QPointer<QWidget> overlayHost_;   // the widget the overlay or the pushed-down content is in
    int pushedMargin_ = 0;            // the top contents margin added to overlayHost_
    bool isOverlay_ = false;
    bool observing_ = false;
};

}  // namespace lumograph
