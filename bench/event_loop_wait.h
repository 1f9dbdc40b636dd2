#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

// What the benchmarks that drive the application model share: running its event loop
// until a condition holds, and reading this process's memory figures.
namespace lumograph::bench {

// How often a wait looks at its condition.
enum class Looks {
    // When an event has come, or 50 ms went by: the waiting thread takes no processor from
    // the work it waits for.
    onEvents,
    // Every few hundred microseconds, events or not: the moment the condition holds is timed
    // closely.
    often,
};

// Seconds until `done` holds, with the event loop running; none when `seconds` passed first.
template <class Done>
std::optional<double> timeUntil(Done done, double seconds, Looks looks = Looks::onEvents) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the waiting loop now and then; the model's posted calls wake it too.
    QTimer wake;
    if (looks == Looks::onEvents) wake.start(50);
    while (!done()) {
        if (clock.nsecsElapsed() > static_cast<qint64>(seconds * 1e9)) return std::nullopt;
        if (looks == Looks::onEvents) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(200);
        }
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Runs the event loop until `done` holds; false when `seconds` passed first.
template <class Done>
bool runUntil(Done done, double seconds, Looks looks = Looks::onEvents) {
    return timeUntil(done, seconds, looks).has_value();
}

// A figure of /proc/self/status in MiB ("VmRSS:" resident now, "VmHWM:" its peak).
inline double statusMiB(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

}  // namespace lumograph::bench
