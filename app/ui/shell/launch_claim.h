#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace lumograph::app {
class AppModel;
}  // namespace lumograph::app

namespace lumograph::ui {

class SingleInstance;

// How a launch settles which copy runs for a user's storage folder: the one that takes
// the folder's lock listens on the single-instance socket at once; any other hands its
// files to it and ends.
//
// Launches started together (a file manager opening photos one after another) all find
// nobody on the socket, and all but one then fail to take the lock. Those, and a launch
// that meets a copy holding the lock that does not listen yet, keep trying the socket, and
// the lock (its holder may be quitting), for a few seconds. A launch is refused only when
// the lock is still held after that by a copy nobody here can reach (another session,
// whose socket is in a runtime folder of its own), at once when it is held by another
// computer, and when the lock file cannot be written. The model's lockFailure() tells a
// folder that cannot be written from one that is held.
//
// Threads: main thread only. While it waits, claim() runs an event loop of its own, so
// that a quit signal (whose handler ends whatever loop runs) ends the wait.
class LaunchClaim {
public:
    enum class Outcome {
        Running,     // this launch holds the storage folder and listens: it opens its window
        HandedOver,  // a running copy took the files: this launch ends
        Refused,     // the folder is held elsewhere or cannot be written: the launch's alert
        Stopped,     // a quit ended the wait
    };

    // How long a launch waits for the holder of the lock to answer, and how often it asks.
    static constexpr std::chrono::milliseconds patience{5000};
    static constexpr std::chrono::milliseconds interval{100};

    // Hands `paths` to a copy of the user's running for `storageRoot`; false when none
    // answers.
    static bool handOver(const QString& storageRoot, const QStringList& paths);

    // Takes the storage folder of `model` and listens with `instance`, or hands `paths`
    // to the copy that holds the folder, waiting up to `wait` for it as described above.
    static Outcome claim(app::AppModel& model, SingleInstance& instance, const QString& storageRoot,
                         const QStringList& paths, std::chrono::milliseconds wait = patience);
};

}  // namespace lumograph::ui
