// The window host over real offscreen windows: where the bar goes, which window is chosen,
// and how the bar follows windows that close, hide or are minimised.
#include "banner_fakes.h"
#include "updates/banner/update_banner_host.h"
#include "updates/banner/update_banner_logic.h"
#include "updates/framework/updater_window.h"

#include <QDialog>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lumograph {
namespace {

using namespace lumograph::testing;

int expectedBarHeight(QWidget* bar) { return std::max(30, bar->sizeHint().height()); }

// A titled main window: the bar is a row of its own above the central widget, as wide as
// the window, below the window's own tool bar, and the window keeps its size.
TEST(UpdateBannerHost, MainWindowBarSitsAboveTheCentralWidget) {
    BannerRig rig;
    auto window = documentWindow(900, 600);
    auto* tools = window->addToolBar(QStringLiteral("Tools"));
    tools->addAction(QStringLiteral("Export"));
    ASSERT_TRUE(activate(window.get()));
    rig.banner.present(offer(), {});
    QWidget* bar = rig.banner.host().bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->width() == 900; }));
    EXPECT_EQ(bar->height(), expectedBarHeight(bar));
    const int barTop = bar->mapTo(window.get(), QPoint(0, 0)).y();
    const int centralTop = window->centralWidget()->mapTo(window.get(), QPoint(0, 0)).y();
    const int toolsBottom = tools->mapTo(window.get(), QPoint(0, tools->height())).y();
    EXPECT_GE(barTop, toolsBottom);
    EXPECT_EQ(barTop + bar->height(), centralTop);
    EXPECT_EQ(window->size(), QSize(900, 600));

    rig.banner.finish(UpdateBannerChoice::later);
    ASSERT_TRUE(waitUntil([&] { return window->findChildren<QToolBar*>().size() == 1; }));
    EXPECT_EQ(window->centralWidget()->mapTo(window.get(), QPoint(0, 0)).y(), toolsBottom);
}

// A window naming a slot gets the bar there.
TEST(UpdateBannerHost, NamedSlotTakesTheBar) {
    BannerRig rig;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slot = new QWidget;
    slot->setObjectName(QString::fromLatin1(UpdateBannerHost::slotObjectName));
    layout->addWidget(slot);
    layout->addWidget(new QLabel(QStringLiteral("content")), 1);
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(activate(&window));
    rig.banner.present(offer(), {});
    QWidget* bar = rig.banner.host().bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), slot);
    ASSERT_TRUE(waitUntil([&] { return slot->height() == bar->height(); }));
    rig.banner.finish(UpdateBannerChoice::later);
    ASSERT_TRUE(waitUntil([&] { return slot->height() == 0; }));
}

// A fixed-size window with a plain layout: the content moves down by the bar's height and
// the window keeps its size; detaching gives the room back.
TEST(UpdateBannerHost, FixedSizeWindowGivesUpContentHeight) {
    BannerRig rig;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* content = new QLabel(QStringLiteral("Settings"));
    layout->addWidget(content, 1);
    window.setFixedSize(480, 360);
    window.show();
    ASSERT_TRUE(activate(&window));
    ASSERT_TRUE(waitUntil([&] { return content->y() > 0; }));
    const int before = content->y();
    rig.banner.present(offer(), {});
    QWidget* bar = rig.banner.host().bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return content->y() == before + bar->height(); }));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 480, bar->height()));
    EXPECT_EQ(window.size(), QSize(480, 360));
    rig.banner.finish(UpdateBannerChoice::later);
    ASSERT_TRUE(waitUntil([&] { return content->y() == before; }));
    EXPECT_EQ(window.contentsMargins(), QMargins());
}

// A frameless window gets an overlay pinned to the top of its content that follows its
// width.
TEST(UpdateBannerHost, FramelessWindowGetsAnOverlay) {
    BannerRig rig;
    auto window = documentWindow(600, 400);
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->show();
    ASSERT_TRUE(activate(window.get()));
    EXPECT_EQ(UpdateBannerHost::snapshot(window.get()).hasTitleBar, false);
    rig.banner.present(offer(), {});
    QWidget* bar = rig.banner.host().bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), window->centralWidget());
    const int width = window->centralWidget()->width();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, width, bar->height()));
    window->resize(700, 400);
    ASSERT_TRUE(waitUntil([&] { return bar->width() == window->centralWidget()->width(); }));
    EXPECT_GT(bar->width(), width);
    rig.banner.finish(UpdateBannerChoice::later);
}

// Over a set of real windows only the ordinary, large-enough one is chosen.
TEST(UpdateBannerHost, TargetSkipsUnsuitableWindows) {
    auto minimised = documentWindow(800, 600, QStringLiteral("minimised"));
    minimised->showMinimized();
    auto hidden = documentWindow(800, 600, QStringLiteral("hidden"));
    hidden->hide();
    auto small = documentWindow(300, 600, QStringLiteral("small"));
    small->setMinimumSize(0, 0);
    small->resize(300, 600);
    auto good = documentWindow(800, 600, QStringLiteral("good"));
    QDialog dialog(good.get());
    dialog.resize(600, 400);
    dialog.open();
    auto updater = documentWindow(800, 600, QStringLiteral("updater"));
    updates::markAsUpdaterWindow(updater.get());
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(600, 400);
    tool.show();
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.resize(600, 400);
    onTop.show();
    ASSERT_TRUE(waitUntil([&] { return minimised->isMinimized() && small->width() == 300; }));

    ASSERT_TRUE(activate(&dialog));
    EXPECT_EQ(UpdateBannerHost::targetWindow(), good.get());
    ASSERT_TRUE(activate(updater.get()));
    EXPECT_EQ(UpdateBannerHost::targetWindow(), good.get());
    ASSERT_TRUE(activate(&tool));
    EXPECT_EQ(UpdateBannerHost::targetWindow(), good.get());

    const auto s = UpdateBannerHost::snapshot(&dialog);
    EXPECT_TRUE(s.isSheet);
    EXPECT_FALSE(s.canBecomeMain);
    EXPECT_TRUE(UpdateBannerHost::snapshot(&tool).isPanel);
    EXPECT_FALSE(UpdateBannerHost::snapshot(&onTop).isNormalLevel);
    EXPECT_TRUE(UpdateBannerHost::snapshot(updater.get()).isUpdaterWindow);
    EXPECT_TRUE(UpdateBannerHost::snapshot(minimised.get()).isMiniaturized);

    good->hide();
    EXPECT_EQ(UpdateBannerHost::targetWindow(), nullptr);
}

// The active window wins; without one, the last active window that can become main.
TEST(UpdateBannerHost, TargetPrefersActiveThenMain) {
    auto first = documentWindow(800, 600, QStringLiteral("first"));
    auto second = documentWindow(800, 600, QStringLiteral("second"));
    ASSERT_TRUE(activate(first.get()));
    EXPECT_EQ(UpdateBannerHost::targetWindow(), first.get());
    ASSERT_TRUE(activate(second.get()));
    EXPECT_EQ(UpdateBannerHost::targetWindow(), second.get());
    QWidget tool(nullptr, Qt::Tool);
    tool.resize(300, 200);
    tool.show();
    ASSERT_TRUE(activate(&tool));
    const auto s = UpdateBannerHost::snapshot(second.get());
    EXPECT_TRUE(s.isMain);
    EXPECT_FALSE(s.isKey);
    EXPECT_EQ(UpdateBannerHost::targetWindow(), second.get());
}

// Closing or minimising the bar's window moves the bar to the other window.
TEST(UpdateBannerHost, BarFollowsToTheNextWindow) {
    for (const bool minimise : {false, true}) {
        BannerRig rig;
        auto first = documentWindow(800, 600, QStringLiteral("first"));
        auto second = documentWindow(800, 600, QStringLiteral("second"));
        ASSERT_TRUE(activate(first.get()));
        rig.banner.present(offer(), {});
        ASSERT_EQ(rig.banner.host().window(), first.get());
        if (minimise)
            first->showMinimized();
        else
            first->close();
        EXPECT_TRUE(waitUntil([&] { return rig.banner.host().window() == second.get(); }))
            << "minimise " << minimise;
        EXPECT_NE(rig.banner.host().bar(), nullptr);
        rig.banner.finish(UpdateBannerChoice::later);
    }
}

// With no window left the bar waits, and the next window made active gets it.
TEST(UpdateBannerHost, BarWaitsForTheNextActiveWindow) {
    BannerRig rig;
    auto only = documentWindow();
    ASSERT_TRUE(activate(only.get()));
    rig.banner.present(offer(), {});
    ASSERT_EQ(rig.banner.host().window(), only.get());
    only->close();
    spin(50);
    EXPECT_EQ(rig.banner.host().window(), nullptr);
    EXPECT_EQ(rig.banner.host().bar(), nullptr);

    auto next = documentWindow(800, 600, QStringLiteral("next"));
    ASSERT_TRUE(activate(next.get()));
    EXPECT_TRUE(waitUntil([&] { return rig.banner.host().window() == next.get(); }));
    rig.banner.finish(UpdateBannerChoice::later);
    // Once finished, a newly active window gets nothing.
    auto after = documentWindow(800, 600, QStringLiteral("after"));
    ASSERT_TRUE(activate(after.get()));
    spin(20);
    EXPECT_EQ(rig.banner.host().window(), nullptr);
}

// A window that becomes active does not take the bar from the window it is in.
TEST(UpdateBannerHost, ActivationDoesNotMoveAnAttachedBar) {
    BannerRig rig;
    auto first = documentWindow(800, 600, QStringLiteral("first"));
    auto second = documentWindow(800, 600, QStringLiteral("second"));
    ASSERT_TRUE(activate(first.get()));
    rig.banner.present(offer(), {});
    ASSERT_TRUE(activate(second.get()));
    spin(20);
    EXPECT_EQ(rig.banner.host().window(), first.get());
    rig.banner.finish(UpdateBannerChoice::later);
}

// The window going away under the bar leaves the host cleanly detached.
TEST(UpdateBannerHost, DetachAfterTheWindowIsGone) {
    BannerRig rig;
    auto window = documentWindow();
    ASSERT_TRUE(activate(window.get()));
    UpdateBannerHost& host = rig.banner.host();
    host.attach(window.get());
    ASSERT_NE(host.bar(), nullptr);
    window.reset();
    host.detach();
    EXPECT_EQ(host.window(), nullptr);
    EXPECT_EQ(host.bar(), nullptr);
}

// The updater's visible windows are centred, halves rounded away from zero; others stay.
TEST(UpdateBannerHost, CentresUpdaterWindows) {
    QWidget updater;
    updates::markAsUpdaterWindow(&updater);
    updater.show();
    ASSERT_TRUE(waitUntil([&] { return updater.isVisible(); }));
    // The frame, decorations included, is 401 by 201.
    const QSize decoration = updater.frameGeometry().size() - updater.size();
    updater.resize(QSize(401, 201) - decoration);
    QWidget hiddenUpdater;
    updates::markAsUpdaterWindow(&hiddenUpdater);
    hiddenUpdater.resize(100, 100);
    hiddenUpdater.move(7, 7);
    QWidget other;
    other.resize(401, 201);
    other.move(5, 5);
    other.show();
    ASSERT_TRUE(waitUntil([&] { return updater.isVisible() && other.isVisible(); }));
    UpdateBannerHost::centerUpdaterWindows(QRect(0, 0, 1000, 800));
    EXPECT_EQ(updater.frameGeometry().topLeft(), QPoint(300, 300));
    EXPECT_EQ(updater.frameGeometry().size(), QSize(401, 201));
    EXPECT_EQ(other.pos(), QPoint(5, 5));
    EXPECT_EQ(hiddenUpdater.pos(), QPoint(7, 7));
}

}  // namespace
}  // namespace lumograph
