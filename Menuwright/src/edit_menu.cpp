/*
 * Routes the Edit commands to whatever has keyboard focus. responder() looks for a taker from the
 * focused widget up to its window; text widgets are then tested and driven directly, other widgets
 * by slot name, and only when nobody takes an Undo or Redo does the window's undo stack get it.
 * canPerform() and perform() share this search, so what the open menu shows and what a command
 * does follow the same path. The menu looks up the focused widget afresh each time it opens or an
 * item is triggered.
 */
#include "menuwright/edit_menu.h"

#include "menuwright/window_undo_manager_reader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>

#include <array>

namespace menuwright::EditMenu {

namespace {

bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

// A line edit that shows its text (a password field never gives it away).
bool revealsText(const QLineEdit& edit) {
    return edit.echoMode() == QLineEdit::Normal;
}

bool canOnLineEdit(EditCommand command, const QLineEdit& edit) {
    const bool writable = !edit.isReadOnly();
    switch (command) {
    case EditCommand::Undo: return writable && edit.isUndoAvailable();
    case EditCommand::Redo: return writable && edit.isRedoAvailable();
    // Cut and Copy put the text on the clipboard, so they need a visible echo mode. Delete below
    // does not, and so works on a selection in a password field.
    case EditCommand::Cut: return writable && revealsText(edit) && edit.hasSelectedText();
    case EditCommand::Copy: return revealsText(edit) && edit.hasSelectedText();
    case EditCommand::Paste: return writable && clipboardHasText();
    case EditCommand::Delete: return writable && edit.hasSelectedText();
    case EditCommand::SelectAll: return !edit.text().isEmpty();
    }
    return false;
}

// QTextEdit and QPlainTextEdit share these members without a common base.
template <typename Edit>
bool canOnTextEdit(EditCommand command, const Edit& edit) {
    // The same rules as for a line edit, except that there is no echo mode to consider, the undo
    // state comes from the document, and the widget itself judges whether it can take the
    // clipboard's content.
    const bool writable = !edit.isReadOnly();
    const bool selection = edit.textCursor().hasSelection();
    switch (command) {
    case EditCommand::Undo: return writable && edit.document()->isUndoAvailable();
    case EditCommand::Redo: return writable && edit.document()->isRedoAvailable();
    case EditCommand::Cut: return writable && selection;
    case EditCommand::Copy: return selection;
    case EditCommand::Paste: return writable && edit.canPaste();
    case EditCommand::Delete: return writable && selection;
    case EditCommand::SelectAll: return !edit.document()->isEmpty();
    }
    return false;
}

// Without a selection del() would remove the character right of the cursor. canOnLineEdit()
// demands a selection for Delete, so by way of perform() only the selected text goes.
void deleteSelection(QLineEdit& edit) { edit.del(); }

template <typename Edit>
void deleteSelection(Edit& edit) {
    // textCursor() returns a copy: the removal changes the document, but the widget's own cursor
    // has to be set from the copy afterwards.
    QTextCursor cursor = edit.textCursor();
    cursor.removeSelectedText();
    edit.setTextCursor(cursor);
}

// QLineEdit, QTextEdit and QPlainTextEdit name these slots alike; only Delete differs.
template <typename Edit>
void doOnEdit(EditCommand command, Edit& edit) {
    switch (command) {
    case EditCommand::Undo: edit.undo(); break;
    case EditCommand::Redo: edit.redo(); break;
    case EditCommand::Cut: edit.cut(); break;
    case EditCommand::Copy: edit.copy(); break;
    case EditCommand::Paste: edit.paste(); break;
    case EditCommand::Delete: deleteSelection(edit); break;
    case EditCommand::SelectAll: edit.selectAll(); break;
    }
}

const char* slotFor(EditCommand command) {
    switch (command) {
    case EditCommand::Undo: return "undo()";
    case EditCommand::Redo: return "redo()";
    case EditCommand::Cut: return "cut()";
    case EditCommand::Copy: return "copy()";
    case EditCommand::Paste: return "paste()";
    // Delete has no slot name, so hasSlot() is false for it and only the three text widget classes
    // can take it.
    case EditCommand::Delete: return nullptr;
    case EditCommand::SelectAll: return "selectAll()";
    }
    return nullptr;
}

bool hasSlot(const QWidget& widget, const char* signature) {
    // indexOfSlot() also finds inherited slots and gives -1 when there is none. It compares the
    // signature as text, so it must be spelled in Qt's normalized form, such as "selectAll()".
    return signature != nullptr && widget.metaObject()->indexOfSlot(signature) >= 0;
}

// The first widget from `focus` up to its window that takes `command`.
QWidget* responder(EditCommand command, QWidget* focus) {
    // A text widget ends the search even when it cannot carry out the command. With focus in a
    // line edit that has nothing to undo, Undo stops there: canPerform() is false and the window's
    // undo stack stays untouched.
    for (QWidget* widget = focus; widget != nullptr; widget = widget->parentWidget()) {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || hasSlot(*widget, slotFor(command)))
            return widget;
        // A dialog can have a parent widget in another window. Stopping after the window itself
        // has been tried keeps a command given in the dialog from reaching the window behind it.
        if (widget->isWindow()) break;
    }
    return nullptr;
}

QUndoStack* undoStackFor(EditCommand command, QWidget* focus) {
    if (command != EditCommand::Undo && command != EditCommand::Redo) return nullptr;
    return windowUndoStack(focus);
}

}  // namespace

bool canPerform(EditCommand command, QWidget* focus) {
    if (QWidget* widget = responder(command, focus)) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) return canOnLineEdit(command, *edit);
        if (auto* edit = qobject_cast<QTextEdit*>(widget)) return canOnTextEdit(command, *edit);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return canOnTextEdit(command, *edit);
        // A slot tells nothing about the widget's state, so having one counts as being able to
        // act.
        return true;
    }
    if (QUndoStack* stack = undoStackFor(command, focus))
        return command == EditCommand::Undo ? stack->canUndo() : stack->canRedo();
    return false;
}

bool perform(EditCommand command, QWidget* focus) {
    // Passing the widget found here to canPerform() makes its search end at that same widget at
    // once, so the check and the action concern the same target.
    if (QWidget* widget = responder(command, focus)) {
        // Text widgets do not all guard themselves: a read-only QLineEdit still deletes
        // on del() and cut(), a password field would copy. Only what is allowed is done.
        if (!canPerform(command, widget)) return false;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            doOnEdit(command, *edit);
        } else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
            doOnEdit(command, *edit);
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            doOnEdit(command, *edit);
        } else {
            // The name cannot be null here: responder() returns a widget of another class only if
            // slotFor() gave a signature that it has.
            QByteArray name(slotFor(command));
            // invokeMethod() wants the bare name, so "undo()" is cut to "undo". The direct
            // connection runs the slot before perform() returns.
            name.chop(2);  // "()"
            QMetaObject::invokeMethod(widget, name.constData(), Qt::DirectConnection);
        }
        return true;
    }
    if (QUndoStack* stack = undoStackFor(command, focus)) {
        // A stack with nothing to undo or redo ignores the call, yet the command still counts as
        // taken and the result is true.
        command == EditCommand::Undo ? stack->undo() : stack->redo();
        return true;
    }
    return false;
}

QMenu* add(QMenuBar& bar) {
    struct Item {
        EditCommand command;
        const char* title;
        const char* name;
        QKeySequence shortcut;
        bool separatorBefore;
    };
    const std::array<Item, 7> items{{
        {EditCommand::Undo, "Undo", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false},
        {EditCommand::Redo, "Redo", "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false},
        {EditCommand::Cut, "Cut", "cut", QKeySequence(Qt::CTRL | Qt::Key_X), true},
        {EditCommand::Copy, "Copy", "copy", QKeySequence(Qt::CTRL | Qt::Key_C), false},
        {EditCommand::Paste, "Paste", "paste", QKeySequence(Qt::CTRL | Qt::Key_V), false},
        // No key of its own: Delete and Backspace belong to the focused widget.
        {EditCommand::Delete, "Delete", "delete", QKeySequence(), false},
        {EditCommand::SelectAll, "Select All", "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A), false},
    }};

    QMenu* menu = bar.addMenu(QStringLiteral("Edit"));
    menu->setObjectName(QStringLiteral("editMenu"));
    QList<std::pair<QAction*, EditCommand>> actions;
    for (const Item& item : items) {
        if (item.separatorBefore) menu->addSeparator();
        QAction* action = menu->addAction(QString::fromLatin1(item.title));
        action->setObjectName(QString::fromLatin1(item.name));
        // The shortcut keeps Qt's default context, the window holding the menu, unlike those
        // passed to shareWithEveryWindow() elsewhere in the package.
        action->setShortcut(item.shortcut);
        // Copied out because `items` ends with this function, while the connection lives on with
        // the menu.
        const EditCommand command = item.command;
        QObject::connect(action, &QAction::triggered, menu,
                         [command] { perform(command, QApplication::focusWidget()); });
        actions.append({action, command});
    }
    // A disabled action also loses its shortcut, so the states are shown only while the
    // menu is open and every action is enabled again when it closes.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [actions] {
        QWidget* focus = QApplication::focusWidget();
        for (const auto& [action, command] : actions) action->setEnabled(canPerform(command, focus));
    });
    // With every action enabled, a shortcut can arrive when there is nothing to do; perform()
    // makes its own check for widgets, so it does not rely on the state shown here.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [actions] {
        for (const auto& [action, command] : actions) action->setEnabled(true);
    });
    return menu;
}

}  // namespace menuwright::EditMenu
