/*
 * Wires the update parts together: a standard user driver is wrapped in the banner's driver, and
 * the engine is built on that wrapper. Hooks may replace the standard driver and the engine;
 * without them both are built from hooks.updater. Later commands go straight to the engine.
 */
#include "updates/update_banner_controller.h"

#include "updates/banner/update_banner.h"
#include "updates/framework/standard_user_driver.h"

#include <QDebug>

namespace lumograph {

UpdateBannerController::UpdateBannerController(bool startingUpdater, UpdateBanner& banner,
                                               Hooks hooks, QObject* parent)
    : QObject(parent) {
    std::unique_ptr<updates::UserDriver> standard;
    if (hooks.makeStandardDriver) {
        standard = hooks.makeStandardDriver();
    } else {
        updates::StandardUserDriver::Config config;
        config.appName = hooks.updater.appName;
        config.openUrl = hooks.updater.openUrl;
        standard = std::make_unique<updates::StandardUserDriver>(config);
    }
    // Must exist before the engine, which is handed a reference to it.
    userDriver_ = std::make_unique<UpdateBannerUserDriver>(std::move(standard), banner,
                                                           hooks.driverEnvironment);
    if (hooks.makeEngine) {
        updater_ = hooks.makeEngine(*userDriver_);
    } else {
        updater_ = std::make_unique<updates::SoftwareUpdater>(*userDriver_, hooks.updater);
    }
    // Comes last because startUpdater uses updater_. With false, the engine is not started here.
    if (startingUpdater) startUpdater();
}

UpdateBannerController::~UpdateBannerController() {
    // The updater talks to the driver until it is gone.
    updater_.reset();
}

// A failed start is only logged, and the caller is not told. The engine object is kept, so
// checkForUpdates still has something to call.
void UpdateBannerController::startUpdater() {
    QString error;
    if (!updater_->start(error)) {
        qWarning().noquote()
            << QStringLiteral("UpdateBannerController: the updater failed to start: %1").arg(error);
    }
}

void UpdateBannerController::checkForUpdates(QObject*) { updater_->checkForUpdates(); }

}  // namespace lumograph
