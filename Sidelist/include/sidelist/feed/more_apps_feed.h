#pragma once

#include "sidelist/feed/more_apps_entry.h"

#include <vector>

namespace sidelist {

// The other-apps feed: a format version and the applications in display order.
struct MoreAppsFeed {
    long long schema = 0;
    std::vector<MoreAppsEntry> apps;

    bool operator==(const MoreAppsFeed&) const = default;
};

}  // namespace sidelist
