#pragma once

#include <QString>

namespace lumograph::app {
class AppModel;
}

namespace lumograph::ui {

// What the main window's detail pane and inspector show, its title and the line under it,
// all read from the model. Pure functions of the model's state.
//
// Threads: main thread only (they read the model).
namespace RootLayout {

enum class Detail { emptyReport, pages, photo };
enum class Inspector { none, report, photo };

// The empty-report screen while the report has no photos and nothing is being added; the
// page preview in pages mode or without a focused photo; the focused photo otherwise.
Detail detail(const app::AppModel& model);
// No inspector without photos; the report settings in pages mode or without a focused
// photo; the photo inspector otherwise.
Inspector inspector(const app::AppModel& model);

// The report's title, or "Lumograph" when it is empty (used unchanged, not trimmed).
QString windowTitle(const app::AppModel& model);
// "12 photos · 4 pages"; empty for a report without photos.
QString subtitle(const app::AppModel& model);
QString subtitle(long long photos, long long pages);

}  // namespace RootLayout

}  // namespace lumograph::ui
