#include "boot_clock_sleeper.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace lumograph::app {

BootClockSleeper::BootClockSleeper() = default;

BootClockSleeper::~BootClockSleeper() = default;

void BootClockSleeper::sleep(std::chrono::milliseconds duration, std::function<void()> wake) {
    using namespace std::chrono;
    const auto wait = std::max(duration, milliseconds(1));

    const int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0) {
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(duration_cast<seconds>(wait).count());
        spec.it_value.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(wait % seconds(1)).count());
        if (timerfd_settime(fd, 0, &spec, nullptr) == 0) {
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &pending_);
            QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, wake] {
                std::uint64_t expirations = 0;
                [[maybe_unused]] const auto read = ::read(fd, &expirations, sizeof expirations);
                notifier->setEnabled(false);
                notifier->deleteLater();
                wake();
            });
            QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
            return;
        }
        ::close(fd);
    }

    // No boot clock: a precise timer on the monotonic clock does nearly as well.
    auto* timer = new QTimer(&pending_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, wake] {
        timer->deleteLater();
        wake();
    });
    timer->start(wait);
}

}  // namespace lumograph::app
