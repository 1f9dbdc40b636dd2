/*
 * Derives what the main window shows from the model's current state, keeping none of its own.
 * detail() and inspector() test in the same order, photos first, then mode and focus, so they
 * agree once the report has photos.
 */
#include "root_layout.h"

#include "app_model.h"

namespace lumograph::ui::RootLayout {

using app::AppModel;
using app::ViewMode;

Detail detail(const AppModel& model) {
    if (model.report().photos.empty() && model.importing() == 0) return Detail::emptyReport;
    if (model.mode() == ViewMode::pages || !model.focusedPhoto()) return Detail::pages;
    return Detail::photo;
}

Inspector inspector(const AppModel& model) {
    // Unlike detail(), this ignores a running import: with no photos and one importing in pages
    // mode, the detail is pages but the inspector is none.
    if (model.report().photos.empty()) return Inspector::none;
    if (model.mode() == ViewMode::pages || !model.focusedPhoto()) return Inspector::report;
    return Inspector::photo;
}

QString windowTitle(const AppModel& model) {
    const std::string& title = model.report().settings.title;
    return title.empty() ? QStringLiteral("Lumograph") : QString::fromStdString(title);
}

QString subtitle(long long photos, long long pages) {
    if (photos == 0) return {};
    // QString::number is locale-independent: plain ASCII digits.
    return QString::number(photos) + (photos == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos")) +
           QStringLiteral(" \u00B7 ") + QString::number(pages) +
           (pages == 1 ? QStringLiteral(" page") : QStringLiteral(" pages"));
}

QString subtitle(const AppModel& model) {
    const auto photos = static_cast<long long>(model.report().photos.size());
    // Returns before layout() is asked for, as an empty report has no subtitle.
    if (photos == 0) return {};
    return subtitle(photos, static_cast<long long>(model.layout().pages.size()));
}

}  // namespace lumograph::ui::RootLayout
