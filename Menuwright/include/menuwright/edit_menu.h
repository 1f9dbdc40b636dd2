// The standard Edit menu: Undo, Redo, Cut, Copy, Paste, Delete, Select All.
//
// Each item acts on the widget that has keyboard focus. Line edits and text edits are
// handled directly; any other widget is asked through its slot of the same name
// (undo(), redo(), cut(), copy(), paste(), selectAll()), walking up through its parents
// to the window. Undo and Redo that no widget takes go to the window's undo stack
// (windowUndoStack()). While the menu is open its items show whether they would do
// something; their shortcuts always stay live.
//
// Threads: main thread only.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

namespace menuwright {

enum class EditCommand { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

namespace EditMenu {

// Whether `command` would do something for `focus` (usually QApplication::focusWidget()).
bool canPerform(EditCommand command, QWidget* focus);

// Performs `command` on `focus`; returns whether some widget or stack took it.
bool perform(EditCommand command, QWidget* focus);

// Adds the menu "Edit" at the end of `bar`. Its actions carry the object names "undo",
// "redo", "cut", "copy", "paste", "delete" and "selectAll".
QMenu* add(QMenuBar& bar);

}  // namespace EditMenu

}  // namespace menuwright
