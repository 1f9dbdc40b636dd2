#include "sidelist/list/more_apps_list.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace sidelist {

MoreAppsLastFeed& MoreAppsLastFeed::process() {
    static MoreAppsLastFeed shared;
    return shared;
}

MoreAppsList::MoreAppsList(MoreAppsConfig config, MoreAppsLoader loader, bool sharesProcessCache,
                           MoreAppsLastFeed& lastFeed, QObject* parent)
    : QObject(parent), config_(std::move(config)), loader_(std::move(loader)), lastFeed_(lastFeed) {
    MoreAppsLastFeed& shared = lastFeed_;
    if (sharesProcessCache && shared.feed) {
        apply(*shared.feed, shared.source);
        return;
    }
    if (auto local = loader_.loadLocal()) {
        apply(local->first, local->second);
        if (sharesProcessCache) {
            shared.feed = std::move(local->first);
            shared.source = local->second;
        }
    }
}

std::vector<MoreAppsEntry> MoreAppsList::filter(const std::vector<MoreAppsEntry>& entries) const {
    std::vector<MoreAppsEntry> kept;
    for (const MoreAppsEntry& entry : entries) {
        if (entry.id == config_.thisApp) continue;
        if (config_.bundleID && entry.bundleId && *config_.bundleID == *entry.bundleId) continue;
        if (!config_.isDirect && !entry.isAppStore()) continue;
        kept.push_back(entry);
    }
    return kept;
}

void MoreAppsList::apply(const MoreAppsFeed& feed, MoreAppsSource source) {
    auto shown = filter(feed.apps);
    if (shown != apps_) {
        apps_ = std::move(shown);
        Q_EMIT appsChanged();
    }
    if (source != source_) {
        source_ = source;
        Q_EMIT sourceChanged();
    }
}

void MoreAppsList::refresh() {
    if (!config_.allowsNetwork) return;
    ++refreshing_;
    auto* watcher = new QFutureWatcher<std::optional<MoreAppsFeed>>(this);
    connect(watcher, &QFutureWatcher<std::optional<MoreAppsFeed>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        --refreshing_;
        if (auto feed = watcher->result()) {
            apply(*feed, MoreAppsSource::network);
            MoreAppsLastFeed& shared = lastFeed_;
            shared.feed = std::move(*feed);
            shared.source = MoreAppsSource::cache;
        }
        Q_EMIT refreshFinished();
    });
    watcher->setFuture(QtConcurrent::run([loader = loader_] { return loader.refresh(); }));
}

}  // namespace sidelist
