#pragma once

#include "updates/framework/software_updater.h"
#include "updates/framework/update_engine.h"
#include "updates/update_banner_user_driver.h"

#include <QObject>

#include <functional>
#include <memory>

namespace lumograph {

class UpdateBanner;

// Builds the updater with the application's user driver (the bar in front of the standard
// dialogs), starts it, and offers the user-initiated check.
//
// Threading: main thread only. Lives as long as the application's Updater.
class UpdateBannerController final : public QObject {
    Q_OBJECT

public:
    // How the pieces are made. Unset makers build the real updater (configured by
    // `updater`) and the standard dialogs.
    struct Hooks {
        std::function<std::unique_ptr<updates::UserDriver>()> makeStandardDriver;
        std::function<std::unique_ptr<updates::UpdateEngine>(updates::UserDriver&)> makeEngine;
        UpdateBannerUserDriver::Environment driverEnvironment;
        updates::SoftwareUpdater::Config updater;
    };

    UpdateBannerController(bool startingUpdater, UpdateBanner& banner, Hooks hooks = {},
                           QObject* parent = nullptr);
    ~UpdateBannerController() override;

    // Starts the updater; a failure is logged once and the application runs on without
    // updates.
    void startUpdater();

    updates::UpdateEngine& updater() { return *updater_; }
    UpdateBannerUserDriver& userDriver() { return *userDriver_; }

public Q_SLOTS:
    // A check the user asked for, now. `sender` is ignored.
    void checkForUpdates(QObject* sender = nullptr);

private:
    std::unique_ptr<UpdateBannerUserDriver> userDriver_;
    std::unique_ptr<updates::UpdateEngine> updater_;
};

}  // namespace lumograph
