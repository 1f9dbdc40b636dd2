#include "launch_claim.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <optional>

#include "app_model.h"
#include "single_instance.h"

namespace lumograph::ui {

namespace {

bool forwardToAny(const QStringList& names, const QStringList& paths) {
    for (const QString& name : names) {
        if (SingleInstance::forward(name, paths)) return true;
    }
    return false;
}

}  // namespace

bool LaunchClaim::handOver(const QString& storageRoot, const QStringList& paths) {
    return forwardToAny(SingleInstance::serverNames(SingleInstance::serverName(storageRoot), storageRoot), paths);
}

LaunchClaim::Outcome LaunchClaim::claim(app::AppModel& model, SingleInstance& instance, const QString& storageRoot,
                                        const QStringList& paths, std::chrono::milliseconds wait) {
    const std::optional<QString> own = SingleInstance::serverName(storageRoot);
    const QStringList names = SingleInstance::serverNames(own, storageRoot);
    // The lock first: the copy that takes it listens before anything else, so that the
    // launches waiting for it are answered as soon as can be.
    const auto attempt = [&]() -> std::optional<Outcome> {
        if (model.lockStorage()) {
            if (own) instance.listen(*own);
            return Outcome::Running;
        }
        if (!model.lockMaySettle()) return Outcome::Refused;
        if (forwardToAny(names, paths)) return Outcome::HandedOver;
        return std::nullopt;
    };
    if (std::optional<Outcome> outcome = attempt()) return *outcome;

    std::optional<Outcome> outcome;
    QEventLoop loop;
    QTimer retry;
    retry.setInterval(interval);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        outcome = attempt();
        if (!outcome && waited.elapsed() >= wait.count()) outcome = Outcome::Refused;
        if (!outcome) return;
        retry.stop();
        loop.exit(0);
    });
    retry.start();
    const int ended = loop.exec();
    // A quit signal ends this loop with a code of its own, or keeps it from running at all:
    // then only files already handed over still count.
    if (!outcome || (ended != 0 && outcome != Outcome::HandedOver)) return Outcome::Stopped;
    return *outcome;
}

}  // namespace lumograph::ui
