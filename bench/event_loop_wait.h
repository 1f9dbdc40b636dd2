#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <string>
#include <string_view>

// What the benchmarks that drive the application model share: running its event loop
// until a condition holds, and reading this process's memory figures.
namespace lumograph::bench {

// Runs the event loop until `done` holds; false when `seconds` passed first.
template <class Done>
bool runUntil(Done done, int seconds) {
    QDeadlineTimer deadline{std::chrono::seconds{seconds}};
    // Wakes the waiting loop now and then; the model's posted calls wake it too.
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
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
