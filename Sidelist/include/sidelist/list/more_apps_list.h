#pragma once

#include "sidelist/feed/more_apps_feed.h"
#include "sidelist/list/more_apps_config.h"
#include "sidelist/loader/more_apps_loader.h"
#include "sidelist/loader/more_apps_source.h"

#include <QObject>

#include <vector>

namespace sidelist {

// The entries the other-apps list shows, filtered for the host application, and where
// they came from. Fills itself from disk (or from the process-wide last feed) when made;
// refresh() fetches a new copy from the network when the loader finds one due.
//
// Threads: made, used and destroyed on the main thread. refresh() runs the loader on a
// worker thread with its own copy of the loader and applies the result back on the main
// thread; a result that arrives after the model is gone is dropped.
class MoreAppsList : public QObject {
    Q_OBJECT

public:
    // With `sharesProcessCache` the model starts from the process-wide last feed when
    // there is one and leaves its disk feed there.
    MoreAppsList(MoreAppsConfig config, MoreAppsLoader loader, bool sharesProcessCache,
                 QObject* parent = nullptr);

    const std::vector<MoreAppsEntry>& apps() const { return apps_; }
    MoreAppsSource source() const { return source_; }
    const MoreAppsConfig& config() const { return config_; }
    const MoreAppsLoader& loader() const { return loader_; }

    // Shows a feed: its entries filtered for the host, and its source.
    void apply(const MoreAppsFeed& feed, MoreAppsSource source);

    // Fetches from the network when allowed and due; does nothing otherwise.
    void refresh();

    // The entries of a feed to show, in feed order.
    std::vector<MoreAppsEntry> filter(const std::vector<MoreAppsEntry>& entries) const;

    // Whether a refresh is on its way (for tests and busy indicators).
    bool isRefreshing() const { return refreshing_ > 0; }

    // Forgets the process-wide last feed (tests start from nothing).
    static void resetProcessFeed();

Q_SIGNALS:
    void appsChanged();
    void sourceChanged();
    void refreshFinished();

private:
    std::vector<MoreAppsEntry> apps_;
    MoreAppsSource source_ = MoreAppsSource::none;
    MoreAppsConfig config_;
    MoreAppsLoader loader_;
    int refreshing_ = 0;
};

}  // namespace sidelist
