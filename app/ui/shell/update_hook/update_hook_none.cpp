#include "update_hook.h"

// Without the update library in the build, the hooks do nothing.
namespace lumograph::ui::UpdateHook {

void configure(std::function<bool()>, std::function<void()>, std::function<void(const QString&)>) {}
void start() {}
void checkForUpdates() {}

}  // namespace lumograph::ui::UpdateHook
