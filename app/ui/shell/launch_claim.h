#pragma once

#include <QDeadlineTimer>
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
// files to it and ends once it has confirmed them.
//
// Launches started together (a file manager opening photos one after another) all find
// nobody on the socket, and all but one then fail to take the lock. Those, a launch that
// meets a copy holding the lock that does not listen yet, and one whose files a quitting
// copy did not take, keep trying the socket, and the lock (its holder may be quitting),
// until the launch's bound: every try waits only for the time left. Halfway there, a
// lock file that nobody holds and that was not changed since the launch began is left
// over from a crash, whatever process of this computer it names: it is removed and the
// lock taken (the rest of the wait leaves launches started together the time to reach
// the one that took it). A launch is refused only when the lock is still held at the
// bound, at once when it is held by another computer, when something other than a file
// is in the lock file's place, and when the lock file cannot be written. The model tells
// which, for the alert.
//
// Threads: main thread only. While it waits, claim() runs an event loop of its own (and
// each hand-over one inside it), so that a quit signal (whose handler ends whatever loop
// runs) ends the wait.
class LaunchClaim {
public:
    enum class Outcome {
        Running,     // this launch holds the storage folder and listens: it opens its window
        HandedOver,  // a running copy took the files: this launch ends
        Refused,     // the folder is held elsewhere or cannot be written: the launch's alert
        Stopped,     // a quit ended the wait
    };

    // How long a launch waits in all for the holder of the lock to answer, and how often
    // it asks.
    static constexpr std::chrono::milliseconds patience{5000};
    static constexpr std::chrono::milliseconds interval{100};

    // A launch's whole wait: when it began, when a lock file that says nothing yet is
    // taken as left over from a crash (halfway), and when the wait ends.
    struct Bound {
        explicit Bound(std::chrono::milliseconds wait = patience);
        std::chrono::system_clock::time_point began;
        QDeadlineTimer leftover;
        QDeadlineTimer deadline;
    };

    // Hands `paths` to a copy of the user's running for `storageRoot`, asking every name
    // it may listen on; true once one confirmed them before `deadline`.
    static bool handOver(const QString& storageRoot, const QStringList& paths,
                         QDeadlineTimer deadline = QDeadlineTimer(patience));

    // Takes the storage folder of `model` and listens with `instance`, or hands `paths`
    // to the copy that holds the folder, waiting for it within `bound` as described above.
    static Outcome claim(app::AppModel& model, SingleInstance& instance, const QString& storageRoot,
                         const QStringList& paths, const Bound& bound);
    // The same with a wait of its own, from now.
    static Outcome claim(app::AppModel& model, SingleInstance& instance, const QString& storageRoot,
                         const QStringList& paths, std::chrono::milliseconds wait = patience) {
        return claim(model, instance, storageRoot, paths, Bound(wait));
    }
};

}  // namespace lumograph::ui
