/*
 * Holds the filtered list of apps and keeps it up to date. The constructor fills it from the
 * shared last feed or from the loader's local copies. A refresh then alternates between threads:
 * beginRefresh on a worker, the request from this object's thread, finishRefresh on a worker, and
 * the result applied back here. Apps, source, open requests and the refresh count are thus changed
 * only on this object's thread.
 */
#include "sidelist/list/more_apps_list.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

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
        // The stored feed was not filtered, so each list applies its own configuration to it.
        apply(*shared.feed, shared.source);
        return;
    }
    if (auto local = loader_.loadLocal()) {
        apply(local->first, local->second);
        if (sharesProcessCache) {
            // Moved only after apply() has read the feed.
            shared.feed = std::move(local->first);
            shared.source = local->second;
        }
    }
}

std::vector<MoreAppsEntry> MoreAppsList::filter(const std::vector<MoreAppsEntry>& entries) const {
    std::vector<MoreAppsEntry> kept;
    for (const MoreAppsEntry& entry : entries) {
        if (entry.id == config_.thisApp) continue;
        // Compared only when both sides have a bundle id; two absent ones are not a match.
        if (config_.bundleID && entry.bundleId && *config_.bundleID == *entry.bundleId) continue;
        if (!config_.isDirect && !entry.isAppStore()) continue;
        kept.push_back(entry);
    }
    return kept;
}

void MoreAppsList::apply(const MoreAppsFeed& feed, MoreAppsSource source) {
    auto shown = filter(feed.apps);
    // Signals go out only on a real change. During appsChanged, source() data is not yet updated,
    // because the source is set afterwards.
    if (shown != apps_) {
        apps_ = std::move(shown);
        Q_EMIT appsChanged();
    }
    if (source != source_) {
        source_ = source;
        Q_EMIT sourceChanged();
    }
}

MoreAppsList::~MoreAppsList() {
    // Aborts what is on its way; no answer comes after this.
    requests_.clear();
}

// Runs `work` on the thread pool and `done` on this object's thread. `work` must own copies of
// what it uses, as it may outlive this object; `done` may use `this`, since the connection ends
// with it.
template <class T, class Work, class Done>
void MoreAppsList::onWorker(Work work, Done done) {
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcher<T>::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    // Set after connecting, so a quick finish is not missed.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void MoreAppsList::refresh() {
    // Returns without refreshFinished; a refresh that merely is not due does emit it.
    if (!config_.allowsNetwork) return;
    // A count rather than a flag, since calls can overlap; refreshEnded() takes each one off
    // again.
    ++refreshing_;
    onWorker<std::optional<MoreAppsLoader::Attempt>>([loader = loader_] { return loader.beginRefresh(); },
                                                     [this](std::optional<MoreAppsLoader::Attempt> attempt) {
                                                         if (attempt && loader_.transport) {
                                                             send(*attempt);
                                                         } else {
                                                             refreshEnded(std::nullopt);
                                                         }
                                                     });
}

void MoreAppsList::send(const MoreAppsLoader::Attempt& attempt) {
    // The answer may come before the transport returns (a fake's), or later from the event
    // loop; `sent` tells the request to let go of once it has answered.
    auto sent = std::make_shared<QObject*>(nullptr);
    std::unique_ptr<QObject> request =
        loader_.transport(attempt.request, [this, attempt, sent](std::optional<FeedResponse> response) {
            if (*sent) {
                auto kept = std::find_if(requests_.begin(), requests_.end(),
                                         [&](const std::unique_ptr<QObject>& r) { return r.get() == *sent; });
                if (kept != requests_.end()) {
                    // Deleted once its signal has returned.
                    kept->release()->deleteLater();
                    // release() left this slot empty, so erasing it deletes nothing.
                    requests_.erase(kept);
                }
            }
            received(attempt, std::move(response));
        });
    if (request) {
        *sent = request.get();
        requests_.push_back(std::move(request));
    }
}

void MoreAppsList::received(const MoreAppsLoader::Attempt& attempt, std::optional<FeedResponse> response) {
    // A missing response goes the same way and comes back as no feed, so every answer ends in
    // refreshEnded().
    onWorker<std::optional<MoreAppsFeed>>(
        [loader = loader_, attempt, response = std::move(response)] { return loader.finishRefresh(attempt, response); },
        [this](std::optional<MoreAppsFeed> feed) { refreshEnded(std::move(feed)); });
}

void MoreAppsList::refreshEnded(std::optional<MoreAppsFeed> feed) {
    --refreshing_;
    if (feed) {
        apply(*feed, MoreAppsSource::network);
        MoreAppsLastFeed& shared = lastFeed_;
        shared.feed = std::move(*feed);
        // Only this refresh counts as network; a list built later from the shared feed reports it
        // as cached.
        shared.source = MoreAppsSource::cache;
    }
    Q_EMIT refreshFinished();
}

}  // namespace sidelist
