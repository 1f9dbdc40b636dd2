// The views that fill the main window and its sheets, one line each. A view left empty
// here shows a placeholder. A folder of views links its library to lumograph_views in
// app/CMakeLists.txt.
#include "drop_target.h"
#include "empty_state_view.h"
#include "export_sheet.h"
#include "pages_preview.h"
#include "photo_inspector.h"
#include "photo_view.h"
#include "report_inspector.h"
#include "sections_sheet.h"
#include "sidebar_view.h"
#include "templates_sheet.h"
#include "view_factory.h"

namespace lumograph::ui {

ViewFactory makeViews() {
    ViewFactory views;
    // The sidebar is made with the window, so it also gives the window its drop target.
    views.sidebar = [](app::AppModel& model, QWidget* parent) {
        app::DropTarget::attach(model, parent != nullptr ? parent->window() : nullptr);
        return new app::SidebarView(model, parent);
    };
    views.emptyReport = [](app::AppModel& model, QWidget* parent) {
        auto* view = new app::EmptyStateView(model, parent);
        view->follow(app::DropTarget::attach(model, parent != nullptr ? parent->window() : nullptr));
        return view;
    };
    views.pages = [](app::AppModel& model, QWidget* parent) { return new app::PagesPreview(model, parent); };
    views.reportInspector = [](app::AppModel& model, QWidget* parent) {
        return new app::ReportInspector(model, parent);
    };
    views.photo = [](app::AppModel& model, QWidget* parent) { return new app::PhotoView(model, parent); };
    views.photoInspector = [](app::AppModel& model, QWidget* parent) { return new app::PhotoInspector(model, parent); };
    views.exportSheet = [](app::AppModel& model, QWidget* parent) { return new app::ExportSheet(model, parent); };
    views.templatesSheet = [](app::AppModel& model, QWidget* parent) { return new app::TemplatesSheet(model, parent); };
    views.sectionsSheet = [](app::AppModel& model, QWidget* parent) { return new app::SectionsSheet(model, parent); };
    return views;
}

}  // namespace lumograph::ui
