#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lumograph::updates {

// The updater as the application sees it: started once, asked for a user-initiated
// check, and asked for its feed address. `SoftwareUpdater` is the real one; tests use
// `FakeUpdateEngine`. Main thread only.
class UpdateEngine {
public:
    virtual ~UpdateEngine() = default;

    // Starts the updater (scheduled checks, the first-run permission question). Returns
    // false with a sentence in `errorDescription` when it cannot run at all.
    virtual bool start(QString& errorDescription) = 0;
    // Runs a check the user asked for now; its results go to the user driver.
    virtual void checkForUpdates() = 0;
    // The feed address in force, or none when none is configured.
    virtual std::optional<QUrl> feedUrl() const = 0;
};

}  // namespace lumograph::updates
