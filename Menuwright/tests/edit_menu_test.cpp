/*
 * Checks that the Edit menu's items act on the widget with keyboard focus and tell correctly
 * whether they can. The fixture shows a main window with two line edits and waits until the first
 * has focus; the second is there to show that nothing else is touched. The EditMenuCommands tests
 * skip the menu and pass a widget straight to canPerform() and perform(), so they need no active
 * window. The clipboard is shared by the whole process, so tests clear or set it before relying on
 * its content.
 */
#include "menuwright/edit_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include "qt/qt_test_support.h"

namespace {

using namespace menuwright;

// A main window with the Edit menu and a line edit that has keyboard focus.
class EditMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        field = new QLineEdit;
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window.setCentralWidget(central);
        menu = EditMenu::add(*window.menuBar());
        window.show();
        window.activateWindow();
        // Keyboard focus is granted only in an active window, so activation has to finish before
        // setFocus() can show up in hasFocus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        ASSERT_TRUE(lumograph::testing::waitUntil([&] { return field->hasFocus(); }));
    }

    // Items are found by object name, not title; a misspelt name gives null, which callers
    // dereference without a check.
    QAction* action(const char* name) { return menu->findChild<QAction*>(name); }

    QMainWindow window;
    QLineEdit* field = nullptr;
    QLineEdit* other = nullptr;
    QMenu* menu = nullptr;
};

TEST_F(EditMenuTest, ItemsInOrderWithTheirShortcuts) {
    QStringList titles;
    for (QAction* a : menu->actions()) titles << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(titles, (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "Select All"}));
    auto keys = [&](const char* name) {
        return action(name)->shortcut().toString(QKeySequence::NativeText);
    };
    EXPECT_EQ(keys("undo"), "Ctrl+Z");
    EXPECT_EQ(keys("redo"), "Ctrl+Shift+Z");
    EXPECT_EQ(keys("cut"), "Ctrl+X");
    EXPECT_EQ(keys("copy"), "Ctrl+C");
    EXPECT_EQ(keys("paste"), "Ctrl+V");
    EXPECT_EQ(keys("delete"), "");
    EXPECT_EQ(keys("selectAll"), "Ctrl+A");
}

// Every item works on the focused field, and only on it.
TEST_F(EditMenuTest, ItemsActOnTheFocusedLineEdit) {
    field->setText("hello world");
    other->setText("untouched");
    QApplication::clipboard()->clear();

    action("selectAll")->trigger();
    EXPECT_EQ(field->selectedText(), "hello world");

    action("copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "hello world");

    field->setSelection(0, 6);  // "hello "
    action("cut")->trigger();
    EXPECT_EQ(field->text(), "world");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello ");

    // The cursor goes behind the five letters of "world", so the paste gives "worldhello ", which
    // undo has to take back in one step.
    field->setCursorPosition(5);
    action("paste")->trigger();
    EXPECT_EQ(field->text(), "worldhello ");

    action("undo")->trigger();
    EXPECT_EQ(field->text(), "world");
    action("redo")->trigger();
    EXPECT_EQ(field->text(), "worldhello ");

    // Deleting the first five characters, "world", leaves "hello ". The clipboard already held
    // "hello " from the cut, so a Delete that copied would show up as "world" there.
    field->setSelection(0, 5);
    action("delete")->trigger();
    EXPECT_EQ(field->text(), "hello ");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello ");  // Delete does not copy

    EXPECT_EQ(other->text(), "untouched");
}

// Chosen from the open menu, an item still acts on the field that had focus.
TEST_F(EditMenuTest, ChosenFromTheOpenMenu) {
    field->setText("abc");
    field->deselect();
    menu->popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Opening the popup must leave focusWidget() on the field, or the chosen item would have lost
    // its target.
    EXPECT_EQ(QApplication::focusWidget(), field);
    menu->setActiveAction(action("selectAll"));
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return !menu->isVisible(); }));
    EXPECT_EQ(field->selectedText(), "abc");
    EXPECT_TRUE(action("copy")->isEnabled());
}

// The keys reach the field too, not only the menu.
TEST_F(EditMenuTest, ShortcutsWorkInTheFocusedLineEdit) {
    field->setText("abc");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "abc");
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "abc");
}

// While the menu is open its items say whether they would do something; once it closes
// every item is enabled again, or its shortcut would stay dead.
TEST_F(EditMenuTest, EnabledStatesWhileOpenThenAllEnabled) {
    field->setText("abc");
    field->deselect();
    QApplication::clipboard()->setText("x");
    // The signal is emitted by hand, so the states are set without a popup on screen. With "abc"
    // unselected and "x" on the clipboard, the three items that need a selection are off, while
    // Paste and Select All stay on.
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(action("copy")->isEnabled());
    EXPECT_FALSE(action("cut")->isEnabled());
    EXPECT_FALSE(action("delete")->isEnabled());
    EXPECT_TRUE(action("paste")->isEnabled());
    EXPECT_TRUE(action("selectAll")->isEnabled());
    Q_EMIT menu->aboutToHide();
    for (QAction* a : menu->actions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

// A password field refuses Copy and Cut even with all its text selected, since both would put the
// text on the clipboard. A read-only field allows Copy but not Delete, and perform() leaves its
// text alone even when the caller has not asked canPerform() first.
TEST(EditMenuCommands, PasswordAndReadOnlyFieldsKeepTheirText) {
    QLineEdit password("secret");
    password.setEchoMode(QLineEdit::Password);
    password.selectAll();
    EXPECT_FALSE(EditMenu::canPerform(EditCommand::Copy, &password));
    EXPECT_FALSE(EditMenu::canPerform(EditCommand::Cut, &password));

    QLineEdit readOnly("fixed");
    readOnly.setReadOnly(true);
    readOnly.selectAll();
    EXPECT_TRUE(EditMenu::canPerform(EditCommand::Copy, &readOnly));
    EXPECT_FALSE(EditMenu::canPerform(EditCommand::Delete, &readOnly));
    EditMenu::perform(EditCommand::Delete, &readOnly);
    EXPECT_EQ(readOnly.text(), "fixed");
}

TEST(EditMenuCommands, TextEditSelectionIsDeleted) {
    QPlainTextEdit edit;
    edit.setPlainText("one two");
    QTextCursor cursor = edit.textCursor();
    // Anchor 3 and position 7 select " two", four characters including the space, so "one" remains
    // without a trailing blank.
    cursor.setPosition(3);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    EXPECT_TRUE(EditMenu::perform(EditCommand::Delete, &edit));
    EXPECT_EQ(edit.toPlainText(), "one");
}

// A widget that is not a text field takes the command through its slot (a list's
// selectAll()); one that has no such slot leaves the command to nobody.
TEST(EditMenuCommands, OtherWidgetsThroughTheirSlots) {
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems({"a", "b", "c"});
    EXPECT_TRUE(EditMenu::perform(EditCommand::SelectAll, &list));
    EXPECT_EQ(list.selectedItems().size(), 3);

    QWidget plain;
    EXPECT_FALSE(EditMenu::canPerform(EditCommand::Copy, &plain));
    EXPECT_FALSE(EditMenu::perform(EditCommand::Copy, &plain));
    EXPECT_FALSE(EditMenu::perform(EditCommand::Copy, nullptr));
}

// Undo that no widget takes goes to the undo stack the window owns.
TEST(EditMenuCommands, UndoFallsBackToTheWindowStack) {
    QWidget window;
    auto* child = new QWidget(&window);
    // The window is the stack's parent but the commands are given the child, so the search has to
    // climb from the child to its window.
    auto* stack = new QUndoStack(&window);
    int value = 0;
    struct Step : QUndoCommand {
        int& value;
        explicit Step(int& v) : value(v) {}
        void redo() override { ++value; }
        void undo() override { --value; }
    };
    // push() takes ownership of the command and runs redo() at once: value goes from 0 to 1, with
    // one step to undo and none to redo.
    stack->push(new Step(value));
    ASSERT_EQ(value, 1);
    EXPECT_TRUE(EditMenu::canPerform(EditCommand::Undo, child));
    EXPECT_FALSE(EditMenu::canPerform(EditCommand::Redo, child));
    EXPECT_TRUE(EditMenu::perform(EditCommand::Undo, child));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(EditMenu::perform(EditCommand::Redo, child));
    EXPECT_EQ(value, 1);
}

}  // namespace
