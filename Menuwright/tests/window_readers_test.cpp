/*
 * Drives two window readers with real widgets: one reports the window a widget sits in, the other
 * the QUndoStack belonging to that window. Callbacks append to lists or bump a counter, so the
 * checks cover the order and number of reports as well as their values. The undo stack tests let
 * events run before they look, because those reports may arrive after the change that causes them.
 */
#include "menuwright/window_reader.h"
#include "menuwright/window_undo_manager_reader.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUndoStack>

#include "qt/qt_test_support.h"

namespace {

using namespace menuwright;
using lumograph::testing::spin;

// The reader reports its window once when it joins it, and again on each update.
TEST(WindowReader, ReportsTheWindowOnceThenOnEachUpdate) {
    QWidget window;
    auto* view = new QWidget(&window);
    QList<QWidget*> seen;
    auto* reader = new WindowReader([&](QWidget* w) { seen << w; }, view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(seen, QList<QWidget*>{&window});

    QList<QWidget*> updated;
    reader->update([&](QWidget* w) { updated << w; });
    reader->update([&](QWidget* w) { updated << w; });
    EXPECT_EQ(updated, (QList<QWidget*>{&window, &window}));
    // update() calls the function it is given, not the constructor's, so the first list must not
    // grow.
    EXPECT_EQ(seen.size(), 1);
}

// Moving to another window reports the new one; leaving a window reports nothing.
TEST(WindowReader, ReportsAMoveToAnotherWindow) {
    QWidget first;
    QWidget second;
    QList<QWidget*> seen;
    auto* reader = new WindowReader([&](QWidget* w) { seen << w; });
    reader->setParent(&first);
    // A report for the parentless state would add a null entry between the two windows and fail
    // the comparison below.
    reader->setParent(nullptr);
    reader->setParent(&second);
    EXPECT_EQ(seen, (QList<QWidget*>{&first, &second}));
    // The reader is now a child of `second`; deleting it here detaches it, so the window's
    // destructor does not delete it again.
    delete reader;
}

TEST(WindowReader, NotInAWindowUpdateReportsNothing) {
    int calls = 0;
    // Both callbacks bump the same counter, so zero covers construction as well as the update.
    WindowReader reader([&](QWidget*) { ++calls; });
    reader.update([&](QWidget*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// The undo reader reports the window's stack when the view shows, then each change.
TEST(WindowUndoManagerReader, ReportsOnShowThenOnChange) {
    QWidget window;
    auto* view = new QWidget(&window);
    QList<QUndoStack*> seen;
    windowUndoManager(*view, [&](QUndoStack* s) { seen << s; });
    auto* first = new QUndoStack(&window);
    // Without running events first, the empty check could pass merely because a report was still
    // pending.
    spin(20);
    EXPECT_TRUE(seen.isEmpty());  // nothing before the view appears

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(seen, QList<QUndoStack*>{first});

    delete first;
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.last(), nullptr);

    auto* second = new QUndoStack(&window);
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.last(), second);

    new QWidget(&window);  // another child: the stack is unchanged, nothing reported
    // An absent report cannot be waited for, so events run for a fixed time before the count is
    // checked.
    spin(20);
    EXPECT_EQ(seen.size(), 3);
}

TEST(WindowUndoManagerReader, ReportsTheNewWindowsStackAfterAMove) {
    QWidget first;
    QWidget second;
    auto* firstStack = new QUndoStack(&first);
    auto* secondStack = new QUndoStack(&second);
    auto* view = new QWidget(&first);
    QList<QUndoStack*> seen;
    auto* reader = windowUndoManager(*view, [&](QUndoStack* s) { seen << s; });
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    // setParent() hides the view and `second` is never shown, so this report must come from the
    // move alone.
    view->setParent(&second);
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QList<QUndoStack*>{firstStack, secondStack}));
    EXPECT_EQ(reader->undoManager(), secondStack);
}

}  // namespace
