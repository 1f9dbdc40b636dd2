// The main window on a 1366 x 768 laptop screen, a 2560 x 1600 screen at twice the scale
// and a 1920 x 1080 desktop screen (the offscreen platform's screens of screens.json, side
// by side): the size it opens at, its smallest size, and the place it reopens at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include "../shell_fixture.h"
#include "window_placement.h"

// Sizes and rectangles in failure messages.
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.width() << " x " << rect.height() << " at " << rect.x() << ", " << rect.y();
}

namespace lumograph::ui::testing {
namespace {

QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    ADD_FAILURE() << "no screen " << name.toStdString();
    return QGuiApplication::primaryScreen();
}

// The application on a scratch storage folder with its real views, its window shown on
// `screen`, with or without what an earlier launch kept of the window.
struct AppOn : ShellFixture {
    explicit AppOn(const QString& screen, bool forgetPlacement = true) : ShellFixture(false) {
        if (forgetPlacement) QSettings().remove(QLatin1String(MainWindow::placementKey));
        views = makeViews();
        onScreen = screenNamed(screen);
    }
    // Starts the application (again), its window made on the screen.
    void open() {
        app.reset();
        app = std::make_unique<LumographApp>(appOptions());
        window().setScreen(onScreen);
        app->start({});
        ASSERT_TRUE(waitUntil([this] { return app->loaded(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    QRect available() const { return onScreen->availableGeometry(); }

    QScreen* onScreen = nullptr;
};

// The window opens at 1360 x 860 where the screen has room, else reduced to the screen's
// free area: it once opened at 1360 x 860 on a 1366 x 768 screen, and at 2720 x 1720
// device pixels on a 2560 x 1600 screen at twice the scale, its bottom and its Export
// button off the screen. Its smallest size is the whole window's, 1100 x 680, menu bar,
// toolbar and status bar included; it fits every one of these screens.
TEST(WindowOnScreens, OpensAndShrinksToFitTheScreen) {
    struct Case {
        const char* screen;
        QSize opening;
    };
    const Case cases[] = {{"laptop", {1350, 720}}, {"scaled", {1264, 752}}, {"desktop", {1360, 860}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        AppOn shell(QString::fromLatin1(c.screen));
        ASSERT_NO_FATAL_FAILURE(shell.open());
        MainWindow& window = shell.window();
        const QRect available = shell.available();
        EXPECT_EQ(window.windowHandle()->screen(), shell.onScreen);
        EXPECT_EQ(window.size(), c.opening);
        EXPECT_TRUE(available.contains(window.frameGeometry())) << window.frameGeometry().x();

        EXPECT_EQ(window.minimumSize(), WindowPlacement::smallestSize);
        window.resize(1, 1);
        ASSERT_TRUE(waitUntil([&] { return window.size() == WindowPlacement::smallestSize; }, 2000))
            << window.width() << " x " << window.height();
        EXPECT_TRUE(available.contains(window.frameGeometry()));
    }
}

// At its smallest size on the laptop screen, every pane of a report gets the room it asks
// for, in photo mode and in pages mode: what needs more height scrolls. The sidebar's
// "Sections…" button and the status bar stay inside the window.
TEST(WindowOnScreens, EveryPaneFitsTheSmallestWindow) {
    AppOn shell(QStringLiteral("laptop"));
    ASSERT_NO_FATAL_FAILURE(shell.open());
    MainWindow& window = shell.window();
    shell.usePhotos(3);
    window.resize(WindowPlacement::smallestSize);
    for (const app::ViewMode mode : {app::ViewMode::photo, app::ViewMode::pages}) {
        SCOPED_TRACE(mode == app::ViewMode::photo ? "photo" : "pages");
        shell.model().setFocusID(shell.photoID(0));
        shell.model().setMode(mode);
        spin(50);
        ASSERT_EQ(window.size(), WindowPlacement::smallestSize);
        for (QWidget* pane : {shell.control("sidebar"), window.detailView(), window.inspectorView()}) {
            ASSERT_NE(pane, nullptr);
            SCOPED_TRACE(pane->objectName().toStdString());
            EXPECT_TRUE(pane->isVisible());
            EXPECT_LE(pane->minimumSizeHint().height(), pane->height());
            EXPECT_LE(pane->minimumSizeHint().width(), pane->width());
        }
        for (QWidget* bottom : {shell.control("sectionsButton"), static_cast<QWidget*>(window.statusBar())}) {
            const QRect shown(bottom->mapTo(&window, QPoint()), bottom->size());
            EXPECT_TRUE(window.rect().contains(shown)) << bottom->objectName().toStdString();
        }
    }
}

// The window reopens at the size and place it was closed with, and maximised if it was;
// what was kept but is not a window's geometry is ignored.
TEST(WindowOnScreens, ReopensAsItWasClosed) {
    AppOn shell(QStringLiteral("desktop"));
    ASSERT_NO_FATAL_FAILURE(shell.open());
    const QRect closedAt(shell.available().left() + 100, 120, 1200, 760);
    shell.window().setGeometry(closedAt);
    ASSERT_TRUE(waitUntil([&] { return shell.window().geometry() == closedAt; }, 2000));
    shell.app->requestQuit();
    EXPECT_EQ(shell.quits, 1);

    AppOn again(QStringLiteral("desktop"), false);
    ASSERT_NO_FATAL_FAILURE(again.open());
    EXPECT_EQ(again.window().geometry(), closedAt);
    EXPECT_FALSE(again.window().isMaximized());

    again.window().showMaximized();
    ASSERT_TRUE(waitUntil([&] { return again.window().isMaximized(); }, 2000));
    again.app->requestQuit();
    AppOn maximised(QStringLiteral("desktop"), false);
    ASSERT_NO_FATAL_FAILURE(maximised.open());
    EXPECT_TRUE(maximised.window().isMaximized());
    EXPECT_EQ(maximised.window().normalGeometry(), closedAt);

    QSettings().setValue(QLatin1String(MainWindow::placementKey), QByteArray("not a geometry"));
    AppOn damaged(QStringLiteral("desktop"), false);
    ASSERT_NO_FATAL_FAILURE(damaged.open());
    EXPECT_FALSE(damaged.window().isMaximized());
    EXPECT_EQ(damaged.window().size(), WindowPlacement::preferredSize);
    EXPECT_TRUE(damaged.available().contains(damaged.window().frameGeometry()));
}

}  // namespace
}  // namespace lumograph::ui::testing
