#include "launch_claim.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "app_model.h"
#include "single_instance.h"

namespace lumograph::ui {

LaunchClaim::Bound::Bound(std::chrono::milliseconds wait)
    : began(std::chrono::system_clock::now()), leftover(wait / 2), deadline(wait) {}

bool LaunchClaim::handOver(const QString& storageRoot, const QStringList& paths, QDeadlineTimer deadline) {
    // Asked afresh each time: a copy starting up may make its folder meanwhile.
    for (const QString& name : SingleInstance::serverNames(storageRoot)) {
        if (SingleInstance::forward(name, paths, deadline)) return true;
    }
    return false;
}

LaunchClaim::Outcome LaunchClaim::claim(app::AppModel& model, SingleInstance& instance, const QString& storageRoot,
                                        const QStringList& paths, const Bound& bound) {
    // The lock first: the copy that takes it listens before anything else, so that the
    // launches waiting for it are answered as soon as can be.
    const auto attempt = [&]() -> std::optional<Outcome> {
        const bool last = bound.deadline.hasExpired();
        if (bound.leftover.hasExpired() ? model.lockStorage(bound.began) : model.lockStorage()) {
            instance.listenFor(storageRoot);
            return Outcome::Running;
        }
        if (!model.lockMaySettle()) return Outcome::Refused;
        if (handOver(storageRoot, paths, bound.deadline)) return Outcome::HandedOver;
        if (last) return Outcome::Refused;
        return std::nullopt;
    };
    std::optional<Outcome> outcome = attempt();
    if (outcome) return *outcome;

    QEventLoop loop;
    QTimer retry;
    retry.setSingleShot(true);
    const auto next = [&] {
        retry.start(std::clamp(std::chrono::milliseconds(bound.deadline.remainingTime()), std::chrono::milliseconds(0),
                               std::chrono::milliseconds(interval)));
    };
    // One try at a time: a hand-over waits in a loop of its own, and the next try is set
    // only once it is over.
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        outcome = attempt();
        if (!loop.isRunning()) return;  // a quit came during the try: its code stands
        if (outcome) {
            loop.exit(0);
        } else {
            next();
        }
    });
    next();
    const int ended = loop.exec();
    // A quit signal ends this loop with a code of its own, or keeps it from running at all:
    // then only files already handed over still count.
    if (!outcome || (ended != 0 && outcome != Outcome::HandedOver)) return Outcome::Stopped;
    return *outcome;
}

}  // namespace lumograph::ui
