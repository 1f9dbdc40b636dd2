#pragma once

#include <QObject>

#include "sleeper.h"

namespace lumograph::app {

// A Sleeper on the clock that keeps counting while the computer is suspended
// (CLOCK_BOOTTIME), so a pause that spans a suspend ends on waking instead of starting
// over. Should that clock be unavailable it falls back to a precise Qt timer.
//
// Threads: create and use on the main thread (it needs the thread's event loop).
class BootClockSleeper : public Sleeper {
public:
    BootClockSleeper();
    ~BootClockSleeper() override;

    BootClockSleeper(const BootClockSleeper&) = delete;
    BootClockSleeper& operator=(const BootClockSleeper&) = delete;

    void sleep(std::chrono::milliseconds duration, std::function<void()> wake) override;

private:
    // Parent of the timers and notifiers of the pauses in progress; they go with it.
    QObject pending_;
};

}  // namespace lumograph::app
