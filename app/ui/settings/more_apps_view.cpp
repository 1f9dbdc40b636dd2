/*
 * Builds the list configuration once per process and wraps a given configuration in a new list
 * widget. The header's default argument ties the two together, so a plain make() uses the shared
 * configuration.
 */
#include "settings/more_apps_view.h"

#include "sidelist/loader/more_apps_loader.h"
#include "sidelist/views/more_apps_list_view.h"

#include <QGuiApplication>

namespace lumograph::ui::MoreAppsView {

const sidelist::MoreAppsConfig& config() {
    // Reads the desktop file name on the first call only, so a name set later has no effect.
    static const sidelist::MoreAppsConfig shared = [] {
        const QString desktopId = QGuiApplication::desktopFileName();
        return sidelist::MoreAppsConfig::make(
            QStringLiteral("lumograph"), QStringLiteral("lumograph"), true,
            desktopId.isEmpty() ? std::nullopt : std::optional<QString>(desktopId),
            sidelist::MoreAppsNetwork::isAllowed());
    }();
    return shared;
}

QWidget* make(const sidelist::MoreAppsConfig& config, QWidget* parent) {
    return new sidelist::MoreAppsListView(config, parent);
}

}  // namespace lumograph::ui::MoreAppsView
