#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace lumograph::app {
class AppModel;
}

namespace lumograph::ui {

// How the main window gets the views that fill it. Each member makes one view for the
// model, as a child of `parent` (sheets: a dialog whose parent is `parent`; windows: a
// top-level widget, `parent` is null). An empty member leaves a placeholder in its place.
// The application's real views are wired in one place, makeViews() in app/views.cpp.
//
// Threads: main thread only; the makers are called there, each view at most once per
// window (sheets: once per presentation).
struct ViewFactory {
    using ViewMaker = std::function<QWidget*(app::AppModel& model, QWidget* parent)>;
    using SheetMaker = std::function<QDialog*(app::AppModel& model, QWidget* parent)>;

    // The left column.
    ViewMaker sidebar;
    // The detail pane: the empty-report screen, the page preview, the single-photo view.
    ViewMaker emptyReport;
    ViewMaker pages;
    ViewMaker photo;
    // The inspector: the report settings, the photo inspector.
    ViewMaker reportInspector;
    ViewMaker photoInspector;
    // The sheets of the main window. Each closes itself with QDialog::done() (accept or
    // reject); the window then clears the sheet's flag. A sheet may also clear its flag
    // itself, which closes it.
    SheetMaker exportSheet;
    SheetMaker templatesSheet;
    SheetMaker sectionsSheet;
    // The Settings window (made on first use, kept for the life of the application).
    ViewMaker settingsWindow;
    // "More Apps…": shows the other-apps window.
    std::function<void()> moreAppsWindow;
};

// The application's views; defined in app/views.cpp.
ViewFactory makeViews();

}  // namespace lumograph::ui
