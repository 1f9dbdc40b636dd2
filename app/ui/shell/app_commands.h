#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>

#include "app_model.h"

class QAction;
class QMainWindow;
class QMenu;

namespace lumograph::ui {

// The keyboard shortcuts of the menu commands, also named by the toolbar's help texts.
// Shortcuts that text fields use are not taken: "Export PDF…" is Ctrl+P (Ctrl+E is the
// end of the line in some key bindings), "Remove from Report" is Delete (Ctrl+Backspace
// deletes a word; a text field keeps Delete for itself, so the command acts only outside
// text fields), and "Move Up"/"Move Down" are Ctrl+Shift+Up/Down (Ctrl+Alt+arrows switch
// workspaces).
namespace Shortcuts {
inline QKeySequence addPhotos() { return QKeySequence(Qt::CTRL | Qt::Key_O); }
inline QKeySequence addFromPictures() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I); }
inline QKeySequence newReport() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N); }
inline QKeySequence templates() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T); }
inline QKeySequence exportPDF() { return QKeySequence(Qt::CTRL | Qt::Key_P); }
inline QKeySequence exportZIP() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E); }
inline QKeySequence showPhoto() { return QKeySequence(Qt::CTRL | Qt::Key_1); }
inline QKeySequence showPages() { return QKeySequence(Qt::CTRL | Qt::Key_2); }
inline QKeySequence previousPhoto() { return QKeySequence(Qt::CTRL | Qt::Key_Up); }
inline QKeySequence nextPhoto() { return QKeySequence(Qt::CTRL | Qt::Key_Down); }
inline QKeySequence newSection() { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N); }
inline QKeySequence sections() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K); }
inline QKeySequence moveUp() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up); }
inline QKeySequence moveDown() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down); }
inline QKeySequence rotateRight() { return QKeySequence(Qt::CTRL | Qt::Key_R); }
inline QKeySequence rotateLeft() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R); }
inline QKeySequence pair() { return QKeySequence(Qt::CTRL | Qt::Key_B); }
inline QKeySequence removeFromReport() { return QKeySequence(Qt::Key_Delete); }
// The shortcut as this desktop writes it ("Ctrl+Shift+I").
QString text(const QKeySequence& sequence);
}  // namespace Shortcuts

// The menu bar of the main window: the application menu ("Lumograph"), File, Edit,
// Report, Photo and Help. Every item calls one model operation, raises one of the model's
// flags, or calls one of the application's hooks; the items keep no state. Their enabled
// states follow the model: they are set again on every change of the photos, the focus or
// the selection, so a disabled command's shortcut is dead too.
//
// Each action's objectName names it for tests ("addPhotos", "exportPDF", "removeFromReport",
// ...; the application menu's and Edit menu's names come from Menuwright).
//
// Threads: main thread only.
class AppCommands : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> about;
        std::function<void()> checkForUpdates;
        std::function<void()> moreApps;
        std::function<void()> settings;
        std::function<void()> quit;
    };

    AppCommands(app::AppModel& model, QMainWindow& window, Hooks hooks);

    // The action with this objectName in the menu bar, or null.
    QAction* action(const QString& name) const;

    // Sets every item's enabled state from the model.
    void updateEnabled();

    // The photos "Remove from Report" asks about: the selection, else the focused photo.
    static app::PhotoIDs photosToRemove(const app::AppModel& model);
    // "Use on the Cover": the focused photo becomes the cover photo, shown on the cover.
    static void useOnCover(app::AppModel& model);
    // "New Section…": the sections sheet opens with a new section in it.
    static void newSection(app::AppModel& model);
    // Sets the mode only when it differs.
    static void showMode(app::AppModel& model, app::ViewMode mode);

private:
    QAction* add(QMenu& menu, const QString& name, const QString& title, const QKeySequence& shortcut,
                 std::function<void()> run);

    app::AppModel& model_;
    QPointer<QMainWindow> window_;
    Hooks hooks_;
};

}  // namespace lumograph::ui
