#pragma once

#include <QString>

#include <optional>

namespace sidelist {

// Where a shown feed came from.
enum class MoreAppsSource {
    network,  // fetched just now
    cache,    // read from the cache folder, or a network copy handed on within the process
    bundled,  // the fallback copy in the package's resources
    none,     // no feed
};

QString rawValue(MoreAppsSource source);
std::optional<MoreAppsSource> moreAppsSourceFromRaw(const QString& raw);

}  // namespace sidelist
