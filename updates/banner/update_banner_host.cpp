/*
 * Moves the update bar between the application's windows. targetWindow() takes a snapshot of each
 * top-level window and lets UpdateBannerLogic choose; attach() builds the view and places it,
 * noting in toolBar_, overlayHost_ and pushedMargin_ what it changed, and detach() uses those
 * notes to undo it. Once observeWindows() has run, the event filter reacts to windows closing,
 * hiding, minimising and activating. A separate process-wide filter, WindowOrder, remembers the
 * order of activation that the choice relies on.
 */
#include "updates/banner/update_banner_host.h"

#include "updates/banner/update_banner.h"
#include "updates/banner/update_banner_logic.h"
#include "updates/banner/update_banner_view.h"
#include "updates/framework/updater_window.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>

namespace lumograph {

namespace {

// The application's windows, most recently active first. Kept for the whole process from
// the first use on; windows that go away drop out by themselves.
class WindowOrder final : public QObject {
public:
    // The first call must come after the QApplication exists, since the object becomes its child
    // and its event filter.
    static WindowOrder& instance() {
        static WindowOrder* order = [] {
            auto* o = new WindowOrder(qApp);
            qApp->installEventFilter(o);
            return o;
        }();
        return *order;
    }

    std::vector<QWidget*> windows() {
        std::vector<QWidget*> result;
        // The active window may have been activated before the filter was installed, so it is
        // noted here as well.
        if (QWidget* active = QApplication::activeWindow()) note(active);
        for (const auto& w : recent_)
            if (w && w->isWindow()) result.push_back(w);
        // Windows not seen becoming active go to the end. With A and B in recent_ and C, A, B as
        // top-level widgets, the result is A, B, C.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (std::find(result.begin(), result.end(), w) == result.end()) result.push_back(w);
        return result;
    }

    // The most recently active window that can become main and is on screen.
    QWidget* mainWindow() {
        for (QWidget* w : windows())
            if (canBecomeMain(w) && w->isVisible() && !w->isMinimized()) return w;
        return nullptr;
    }

    static bool canBecomeMain(const QWidget* w) {
        // windowType() tells plain windows from dialogs, tools and popups, so a QDialog does not
        // count as a main window.
        return w->isWindow() && w->windowType() == Qt::Window;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // Qt passes WindowActivate on to child widgets too; without this test they would enter
            // the list of windows.
            if (w->isWindow()) note(w);
        }
        return false;
    }

private:
    using QObject::QObject;

    void note(QWidget* w) {
        // Removes the window's old entry together with pointers to destroyed windows, so the list
        // has no duplicates and does not keep growing. Noting C in A, B, C gives C, A, B.
        recent_.erase(std::remove_if(recent_.begin(), recent_.end(),
                                     [w](const QPointer<QWidget>& p) { return !p || p == w; }),
                      recent_.end());
        recent_.insert(recent_.begin(), w);
    }

    std::vector<QPointer<QWidget>> recent_;
};

// A tool bar that is only a holder: no frame, margins, handle or panel of its own.
class PlainToolBarStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_ToolBarFrameWidth:
        case PM_ToolBarItemMargin:
        case PM_ToolBarItemSpacing:
        case PM_ToolBarHandleExtent:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelToolBar) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ToolBar) return;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

bool hasOtherTopToolBars(QMainWindow* main, QToolBar* own) {
    // Tool bars nested deeper, for example inside the central widget, do not take part in the main
    // window's tool bar area. A hidden tool bar in the top area still counts.
    const auto bars = main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(bars.begin(), bars.end(), [main, own](QToolBar* t) {
        return t != own && main->toolBarArea(t) == Qt::TopToolBarArea;
    });
}

}  // namespace

UpdateBannerHost::UpdateBannerHost(UpdateBanner& banner) : banner_(banner) {
    // Starts the activation record now, so that it already has some history when a window must be
    // chosen.
    WindowOrder::instance();
}

UpdateBannerHost::~UpdateBannerHost() { uninstall(); }

void UpdateBannerHost::attach(QWidget* window) {
    if (window == nullptr) return;
    if (window_ || bar_) detach();  // one bar at a time
    auto* view = new UpdateBannerView(banner_);
    // A size hint of 24 gives a bar of 30, one of 41 gives 41. The height is fixed because
    // placeBar() reads it back and changes the width alone.
    const int height = std::max(30, view->sizeHint().height());
    view->setFixedHeight(height);
    auto* main = qobject_cast<QMainWindow*>(window);

    if (UpdateBannerLogic::placement(snapshot(window).hasTitleBar) ==
        UpdateBannerPlacement::titlebarAccessory) {
        if (auto* slot = window->findChild<QWidget*>(QString::fromLatin1(slotObjectName))) {
            // A layout given to the slot here stays after detach(), which takes out just the view;
            // the next attach() then uses it again.
            if (slot->layout() == nullptr) {
                auto* layout = new QVBoxLayout(slot);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(0);
            }
            // Only a box layout can insert at a position. In any other layout the bar goes
            // wherever addWidget() puts it.
            if (auto* box = qobject_cast<QBoxLayout*>(slot->layout()))
                box->insertWidget(0, view);
            else
                slot->layout()->addWidget(view);
        } else if (main != nullptr) {
            auto* bar = new QToolBar(main);
            bar->setObjectName(QStringLiteral("updateBannerToolBar"));
            auto* style = new PlainToolBarStyle;
            // QWidget::setStyle() does not take ownership, so the style is made a child of the bar
            // and is deleted with it.
            style->setParent(bar);
            bar->setStyle(style);
            bar->setMovable(false);
            bar->setFloatable(false);
            bar->setAllowedAreas(Qt::TopToolBarArea);
            bar->setContextMenuPolicy(Qt::PreventContextMenu);
            // Keeps the bar out of the main window's menu of tool bars, where the user could
            // otherwise switch it off.
            bar->toggleViewAction()->setVisible(false);
            bar->layout()->setContentsMargins(0, 0, 0, 0);
            bar->addWidget(view);
            main->addToolBar(Qt::TopToolBarArea, bar);
            // The break goes before the bar and starts a new row. With no other tool bar at the
            // top, the bar has the row to itself already.
            if (hasOtherTopToolBars(main, bar)) main->insertToolBarBreak(bar);
            toolBar_ = bar;
        } else {
            // Push the window's content down and put the bar in the space freed.
            QMargins margins = window->contentsMargins();
            margins.setTop(margins.top() + height);
            window->setContentsMargins(margins);
            // Stores the added part, not the old margin. With a top margin of 8 and a bar of 36
            // the margin becomes 44, and detach() later takes 36 off whatever the margin is by
            // then.
            pushedMargin_ = height;
            overlayHost_ = window;
            view->setParent(window);
        }
    } else {
        QWidget* content = main != nullptr ? main->centralWidget() : window;
        if (content == nullptr) {
            // The view has no parent yet, so nothing else would delete it. window_ stays null,
            // which leaves the host free to try again later.
            delete view;
            return;
        }
        view->setParent(content);
        overlayHost_ = content;
        isOverlay_ = true;
    }
    // Set for the overlay and for pushed-down content. There no layout manages the bar, so the
    // host sizes it and follows the widget's resizes; slots and tool bars do this through their
    // layouts.
    if (overlayHost_) {
        overlayHost_->installEventFilter(this);
        // placeBar() returns early while bar_ is null, so the pointer must be set before the call.
        bar_ = view;
        placeBar();
        view->raise();
    }
    bar_ = view;
    view->show();
    window_ = window;
}

void UpdateBannerHost::placeBar() {
    if (!bar_ || !overlayHost_) return;
    bar_->setGeometry(0, 0, overlayHost_->width(), bar_->height());
}

// The bar goes away with deleteLater(): detaching often happens inside one of its own
// button presses.
void UpdateBannerHost::detach() {
    if (toolBar_) {
        if (auto* main = qobject_cast<QMainWindow*>(toolBar_->parentWidget())) {
            // The break is identified by the tool bar it precedes, so it is removed while the bar
            // is still in the main window.
            main->removeToolBarBreak(toolBar_);
            main->removeToolBar(toolBar_);
        }
        toolBar_->hide();
        toolBar_->deleteLater();  // takes the bar with it
    }
    if (overlayHost_) {
        overlayHost_->removeEventFilter(this);
        if (pushedMargin_ != 0) {
            QMargins margins = overlayHost_->contentsMargins();
            // Stops at zero in case the window lowered its margin meanwhile: with 36 added and 20
            // left, the result is 0 and not -16.
            margins.setTop(std::max(0, margins.top() - pushedMargin_));
            overlayHost_->setContentsMargins(margins);
        }
    }
    if (bar_) {
        if (QWidget* parent = bar_->parentWidget(); parent && parent->layout())
            parent->layout()->removeWidget(bar_);
        bar_->hide();
        // In a tool bar both the row and the bar are now due for deletion. This does no harm,
        // because Qt drops the pending deletion of an object that its parent has already
        // destroyed.
        bar_->deleteLater();
    }
    // With everything reset, a further detach() finds nothing to do, which uninstall() and the
    // destructor rely on.
    toolBar_ = nullptr;
    bar_ = nullptr;
    overlayHost_ = nullptr;
    pushedMargin_ = 0;
    isOverlay_ = false;
    window_ = nullptr;
}

void UpdateBannerHost::observeWindows() {
    if (observing_) return;
    qApp->installEventFilter(this);
    observing_ = true;
}

void UpdateBannerHost::uninstall() {
    detach();
    // The shared model is a child of the application object, so this can run during its
    // destruction, when qApp may already be null.
    if (observing_ && qApp != nullptr) qApp->removeEventFilter(this);
    observing_ = false;
}

void UpdateBannerHost::reattachIfNeeded() {
    if (!banner_.offer() || window_) return;
    if (QWidget* target = targetWindow()) attach(target);
}

bool UpdateBannerHost::eventFilter(QObject* watched, QEvent* event) {
    // A filter on qApp also sees events for objects that are not widgets, and the cast below needs
    // a widget.
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Resize:
        // The filter is installed on overlayHost_ itself too, so resizing works even without
        // observeWindows().
        if (widget == overlayHost_) placeBar();
        break;
    case QEvent::Close:
    case QEvent::Hide:
        // The filter sees Close before the window does. If the window then refuses to close, the
        // queued reattachment may put the bar back into it.
        if (observing_ && widget->isWindow()) windowGone(widget);
        break;
    case QEvent::WindowStateChange:
        if (observing_ && widget->isWindow() && widget->isMinimized()) windowGone(widget);
        break;
    case QEvent::WindowActivate:
        if (observing_ && widget->isWindow() && !window_) reattachIfNeeded();
        break;
    default:
        break;
    }
    return false;
}

void UpdateBannerHost::windowGone(QWidget* window) {
    if (window != window_) return;
    detach();
    // Waits for the next event-loop turn because a window being closed is still visible now and
    // could be chosen again. With `this` as context, the call is dropped if the host is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { reattachIfNeeded(); });
}

UpdateWindowCandidate UpdateBannerHost::snapshot(QWidget* window) {
    UpdateWindowCandidate c;
    // The address serves as an identifier for matching a choice back to its widget. It is unique
    // among windows that exist at the same time, so it should not be kept for later.
    c.id = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window));
    c.isVisible = window->isVisible();
    c.isMiniaturized = window->isMinimized();
    c.isKey = QApplication::activeWindow() == window;
    c.isMain = WindowOrder::instance().mainWindow() == window;
    c.canBecomeMain = WindowOrder::canBecomeMain(window);
    const auto flags = window->windowFlags();
    c.isNormalLevel = !(flags & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint));
    const auto type = window->windowType();
    // Qt::Sheet is not the sole form: a window-modal dialog with a parent is treated as a sheet as
    // well.
    c.isSheet = type == Qt::Sheet ||
                ((type == Qt::Dialog) && window->windowModality() == Qt::WindowModal &&
                 window->parentWidget() != nullptr);
    c.isPanel = type == Qt::Tool;
    c.isUpdaterWindow = isUpdaterWindow(window);
    // This value also decides in attach() whether the bar takes up space of its own or lies over
    // the content.
    c.hasTitleBar = !(flags & Qt::FramelessWindowHint);
    const QRect frame = window->frameGeometry();
    c.width = frame.width();
    c.height = frame.height();
    return c;
}

std::vector<std::pair<QWidget*, UpdateWindowCandidate>> UpdateBannerHost::candidates() {
    std::vector<std::pair<QWidget*, UpdateWindowCandidate>> result;
    for (QWidget* w : WindowOrder::instance().windows()) result.emplace_back(w, snapshot(w));
    return result;
}

QWidget* UpdateBannerHost::targetWindow() {
    // The order matters: when no eligible window is key or main, chooseWindow() takes the first,
    // which here is the most recently active.
    const auto all = candidates();
    std::vector<UpdateWindowCandidate> snapshots;
    snapshots.reserve(all.size());
    for (const auto& [w, c] : all) snapshots.push_back(c);
    const auto chosen = UpdateBannerLogic::chooseWindow(snapshots);
    if (!chosen) return nullptr;
    for (const auto& [w, c] : all)
        if (c.id == *chosen) return w;
    return nullptr;
}

bool UpdateBannerHost::isUpdaterWindow(const QWidget* window) {
    return updates::isUpdaterWindow(window);
}

void UpdateBannerHost::centerUpdaterWindows(const QRect& frame) {
    // Halves are kept until the final rounding. A frame at x 100 with width 801 has its middle at
    // 500.5, so a window 400 wide goes to 300.5, rounded to 301.
    const double midX = frame.x() + frame.width() / 2.0;
    const double midY = frame.y() + frame.height() / 2.0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !isUpdaterWindow(w)) continue;
        // For a top-level widget move() places the outer frame, so the size with decorations is
        // the one to centre.
        const QRect own = w->frameGeometry();
        const int x = static_cast<int>(std::round(midX - own.width() / 2.0));
        const int y = static_cast<int>(std::round(midY - own.height() / 2.0));
        w->move(x, y);
    }
}

}  // namespace lumograph
