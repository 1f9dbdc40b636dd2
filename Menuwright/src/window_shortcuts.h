// Makes an action's shortcut work in every window of the application.
//
// A Qt::ApplicationShortcut only fires while one of the widgets holding the action is
// visible; an action that lives in the main window's menu bar would fall silent once that
// window is closed and only another one (Settings, say) is left. So the action is also
// given to every ordinary top-level window when it is shown. Modal dialogs are left out.
//
// Threads: main thread only.
#pragma once

class QAction;

namespace menuwright {

void shareWithEveryWindow(QAction& action);

}  // namespace menuwright
