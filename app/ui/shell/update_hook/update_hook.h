#pragma once

#include <QString>

#include <functional>

// The application's door to the update machinery, kept apart from the model's code (the
// update library is built with Qt's keyword macros, the model's code without).
//
// Threads: main thread only.
namespace lumograph::ui::UpdateHook {

// Tells the updater how to save the report before an install, how to quit after it, and
// how to announce an update (the application's own announcements). Call once, before
// start() and checkForUpdates().
void configure(std::function<bool()> saveBeforeInstall, std::function<void()> quit,
               std::function<void(const QString&)> announce);
// Makes the shared updater, which starts the update framework and the update bar.
void start();
// "Check for Updates…".
void checkForUpdates();

}  // namespace lumograph::ui::UpdateHook
