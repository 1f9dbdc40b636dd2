// The views that fill the main window and its sheets, one line each. A view left empty
// here shows a placeholder. A folder of views links its library to lumograph_views in
// app/CMakeLists.txt.
#include "pages_preview.h"
#include "export_sheet.h"
#include "report_inspector.h"
#include "sections_sheet.h"
#include "templates_sheet.h"
#include "view_factory.h"

namespace lumograph::ui {

ViewFactory makeViews() {
    ViewFactory views;
    views.pages = [](app::AppModel& model, QWidget* parent) { return new app::PagesPreview(model, parent); };
    views.reportInspector = [](app::AppModel& model, QWidget* parent) {
        return new app::ReportInspector(model, parent);
    };
    views.exportSheet = [](app::AppModel& model, QWidget* parent) { return new app::ExportSheet(model, parent); };
    views.templatesSheet = [](app::AppModel& model, QWidget* parent) { return new app::TemplatesSheet(model, parent); };
    views.sectionsSheet = [](app::AppModel& model, QWidget* parent) { return new app::SectionsSheet(model, parent); };
    return views;
}

}  // namespace lumograph::ui
