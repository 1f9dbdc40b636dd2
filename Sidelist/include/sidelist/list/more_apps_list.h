#pragma once

#include "sidelist/feed/more_apps_feed.h"
#include "sidelist/list/more_apps_config.h"
#include "sidelist/loader/more_apps_loader.h"
#include "sidelist/loader/more_apps_source.h"

#include <QObject>

#include <memory>
#include <vector>

namespace sidelist {

// The last feed a model of the process showed, with its source, so that a model made
// later (a view rebuilt, the list shown in its second place) starts without reading the
// disk. One per process; main thread only.
struct MoreAppsLastFeed {
    std::optional<MoreAppsFeed> feed;
    MoreAppsSource source = MoreAppsSource::none;

    static MoreAppsLastFeed& process();
};

// The entries the other-apps list shows, filtered for the host application, and where
// they came from. Fills itself from disk (or from the process-wide last feed) when made;
// refresh() fetches a new copy from the network when the loader finds one due.
//
// Threads: made, used and destroyed on the main thread. refresh() sends the feed request
// from the main thread, like every request of the application, and does the loader's file
// work (the stamp, checking and storing the answer) on worker threads, which wait for
// nothing. Destroying the model aborts its request at once and drops what its workers
// still bring.
class MoreAppsList : public QObject {
    Q_OBJECT

public:
    // With `sharesProcessCache` the model starts from `lastFeed` when it holds a feed and
    // leaves its disk feed there; a network copy goes there in any case. `lastFeed` must
    // outlive the model.
    MoreAppsList(MoreAppsConfig config, MoreAppsLoader loader, bool sharesProcessCache,
                 MoreAppsLastFeed& lastFeed = MoreAppsLastFeed::process(), QObject* parent = nullptr);

    const std::vector<MoreAppsEntry>& apps() const { return apps_; }
    MoreAppsSource source() const { return source_; }
    const MoreAppsConfig& config() const { return config_; }
    const MoreAppsLoader& loader() const { return loader_; }

    // Shows a feed: its entries filtered for the host, and its source.
    void apply(const MoreAppsFeed& feed, MoreAppsSource source);

    ~MoreAppsList() override;

    // Fetches from the network when allowed and due; does nothing otherwise.
    void refresh();

    // The entries of a feed to show, in feed order.
    std::vector<MoreAppsEntry> filter(const std::vector<MoreAppsEntry>& entries) const;

    // Whether a refresh is on its way.
    bool isRefreshing() const { return refreshing_ > 0; }

Q_SIGNALS:
    void appsChanged();
    void sourceChanged();
    void refreshFinished();

private:
    // Runs `work` on a worker and `done` with its result here, unless the model is gone.
    template <class T, class Work, class Done>
    void onWorker(Work work, Done done);
    void send(const MoreAppsLoader::Attempt& attempt);
    void received(const MoreAppsLoader::Attempt& attempt, std::optional<FeedResponse> response);
    void refreshEnded(std::optional<MoreAppsFeed> feed);

    std::vector<MoreAppsEntry> apps_;
    MoreAppsSource source_ = MoreAppsSource::none;
    MoreAppsConfig config_;
    MoreAppsLoader loader_;
    MoreAppsLastFeed& lastFeed_;
    int refreshing_ = 0;
    // The requests on their way, owned here so that they end with the model.
    std::vector<std::unique_ptr<QObject>> requests_;
};

}  // namespace sidelist
