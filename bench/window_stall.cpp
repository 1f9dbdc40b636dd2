#include "window_stall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace lumograph::bench {

namespace {

// Notes each widget's first paint that begins while it holds the result: that paint draws it.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const std::vector<ShownBy>& shown) : shown_(shown), painted_(shown.size(), false) {
        for (const ShownBy& by : shown_) by.widget->installEventFilter(this);
    }
    ~PaintWatch() override {
        for (const ShownBy& by : shown_) by.widget->removeEventFilter(this);
    }

    bool allPainted() const { return std::all_of(painted_.begin(), painted_.end(), [](bool p) { return p; }); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            for (std::size_t i = 0; i < shown_.size(); ++i) {
                if (shown_[i].widget == watched && !painted_[i] && shown_[i].holds()) painted_[i] = true;
            }
        }
        return false;
    }

private:
    const std::vector<ShownBy>& shown_;
    std::vector<bool> painted_;
};

// The processor time of the calling thread, in ns.
qint64 threadProcessorNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

LivedCommand liveThrough(const std::function<void()>& command, const std::function<bool()>& done,
                         const std::vector<ShownBy>& shown, double patience) {
    PaintWatch watch(shown);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    std::optional<qint64> answered;
    // The main thread's pulse: a gap between two ticks is a time it could not answer.
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(1);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (!answered) answered = now;
        longest = std::max(longest, now - last);
        last = now;
    });
    const qint64 processorAtStart = threadProcessorNs();
    clock.start();
    pulse.start();
    command();
    LivedCommand lived;
    lived.processor = static_cast<double>(threadProcessorNs() - processorAtStart) / 1e9;
    const qint64 limit = static_cast<qint64>(patience * 1e9);
    while (!(done() && watch.allPainted())) {
        if (clock.nsecsElapsed() > limit) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
    const qint64 end = clock.nsecsElapsed();
    pulse.stop();
    if (done() && watch.allPainted()) lived.drawn = static_cast<double>(end) / 1e9;
    // The wait looks every few hundred microseconds: a gap since the last tick is a stall too.
    longest = std::max(longest, end - last);
    lived.answers = static_cast<double>(answered.value_or(end)) / 1e9;
    lived.longestStall = static_cast<double>(longest) / 1e9;
    return lived;
}

}  // namespace lumograph::bench
