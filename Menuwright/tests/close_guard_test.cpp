#include "menuwright/close_guard.h"
#include "menuwright/close_window_action.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "qt/qt_test_support.h"

namespace {

using namespace menuwright;

bool activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A guard whose answer the test sets, counting how often it is asked.
class CloseGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard.shouldClose = [this] {
            ++asked;
            return answer;
        };
    }

    CloseGuard guard;
    bool answer = false;
    int asked = 0;
};

TEST_F(CloseGuardTest, RefusedCloseKeepsTheWindowOpen) {
    QWidget window;
    guard.attach(&window);
    ASSERT_TRUE(activate(window));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 1);

    answer = true;
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 2);
}

// Attaching the same window twice still asks once per close.
TEST_F(CloseGuardTest, AttachingTwiceAsksOnce) {
    QWidget window;
    guard.attach(&window);
    guard.attach(&window);
    EXPECT_EQ(guard.main(), &window);
    ASSERT_TRUE(activate(window));
    answer = true;
    window.close();
    EXPECT_EQ(asked, 1);
}

// The guarded window asks through Close Window too; another window closes normally
// with the same command.
TEST_F(CloseGuardTest, GuardedCloseWindowCommand) {
    QWidget guarded;
    QWidget other;
    guard.attach(&guarded);
    const CloseWindowAction close = CloseWindowAction::guarded(guard);

    ASSERT_TRUE(activate(guarded));
    close.run();
    EXPECT_TRUE(guarded.isVisible());
    EXPECT_EQ(asked, 1);

    ASSERT_TRUE(activate(other));
    close.run();
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(asked, 1);

    answer = true;
    ASSERT_TRUE(activate(guarded));
    close.run();
    EXPECT_FALSE(guarded.isVisible());
    EXPECT_EQ(asked, 2);  // allowed once, closed without asking again
}

TEST_F(CloseGuardTest, CloseIfAllowedAnswersAndAsksOnce) {
    QWidget window;
    guard.attach(&window);
    window.show();
    EXPECT_FALSE(guard.closeIfAllowed(&window));
    EXPECT_TRUE(window.isVisible());
    answer = true;
    EXPECT_TRUE(guard.closeIfAllowed(&window));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 2);
}

// A close request from a widget closes that widget's window; without a sender it falls
// to the guarded window.
TEST_F(CloseGuardTest, HandleCloseClickFindsTheWindow) {
    answer = true;
    QWidget guarded;
    QWidget other;
    auto* button = new QWidget(&other);
    guard.attach(&guarded);
    guarded.show();
    other.show();
    guard.handleCloseClick(button);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(guarded.isVisible());
    guard.handleCloseClick(nullptr);
    EXPECT_FALSE(guarded.isVisible());
}

// A destroyed window is forgotten: later requests find nothing to act on.
TEST_F(CloseGuardTest, DestroyedWindowIsForgotten) {
    auto window = std::make_unique<QWidget>();
    guard.attach(window.get());
    window.reset();
    EXPECT_EQ(guard.main(), nullptr);
    guard.handleCloseClick(nullptr);
    guard.closeKeyWindow();
    EXPECT_EQ(asked, 0);
}

// A window guarded earlier keeps asking after another one is attached.
TEST_F(CloseGuardTest, EarlierWindowKeepsAsking) {
    QWidget first;
    QWidget second;
    guard.attach(&first);
    guard.attach(&second);
    EXPECT_EQ(guard.main(), &second);
    first.show();
    EXPECT_FALSE(first.close());
    EXPECT_EQ(asked, 1);
}

// guardsWindowClose() finds the window a view is shown in and guards it.
TEST_F(CloseGuardTest, ViewGuardsItsWindow) {
    QWidget window;
    auto* view = new QWidget(&window);
    guardsWindowClose(*view, guard);
    ASSERT_TRUE(activate(window));
    EXPECT_EQ(guard.main(), &window);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
}

TEST(CloseGuardShared, OneInstance) {
    EXPECT_EQ(&CloseGuard::shared(), &CloseGuard::shared());
    EXPECT_EQ(CloseGuard::shared().main(), nullptr);
}

}  // namespace
