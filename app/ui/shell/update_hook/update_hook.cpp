/*
 * Gathers the caller's callbacks into one environment for the shared updater, then reaches that
 * updater through Updater::shared().
 */
#include "update_hook.h"

#include "updates/updater.h"

namespace lumograph::ui::UpdateHook {

void configure(std::function<bool()> saveBeforeInstall, std::function<void()> quit,
               std::function<void(const QString&)> announce) {
    Updater::Environment environment;
    environment.controllerHooks.updater.saveBeforeInstall = std::move(saveBeforeInstall);
    environment.controllerHooks.updater.quit = std::move(quit);
    environment.announce = std::move(announce);
    Updater::setSharedEnvironment(std::move(environment));
}

// The call is made for its side effect alone, so the returned updater is dropped.
void start() { Updater::shared(); }

void checkForUpdates() { Updater::shared().checkForUpdates(); }

}  // namespace lumograph::ui::UpdateHook
