#pragma once

#include "sidelist/list/more_apps_config.h"

class QWidget;

// The application's other-apps list: the package's list view with Lumograph's own
// configuration. Shown by the More Apps window and the Settings window's More Apps tab.
// Main thread.
namespace lumograph::ui::MoreAppsView {

// Lumograph's configuration, made once per process: its own id and tracking token
// "lumograph", a direct build, its desktop-file id as bundle identifier, and the
// network when the platform allows it.
const sidelist::MoreAppsConfig& config();

// A new list view for `config`.
QWidget* make(const sidelist::MoreAppsConfig& config = MoreAppsView::config(), QWidget* parent = nullptr);

}  // namespace lumograph::ui::MoreAppsView
