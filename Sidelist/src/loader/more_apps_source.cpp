/*
 * Turns a feed source into a fixed text name and back. The reverse lookup compares against the
 * output of the forward one, so the names are written down only once.
 */
#include "sidelist/loader/more_apps_source.h"

namespace sidelist {

QString rawValue(MoreAppsSource source) {
    switch (source) {
    case MoreAppsSource::network: return QStringLiteral("network");
    case MoreAppsSource::cache: return QStringLiteral("cache");
    case MoreAppsSource::bundled: return QStringLiteral("bundled");
    case MoreAppsSource::none: break;
    }
    return QStringLiteral("none");
}

std::optional<MoreAppsSource> moreAppsSourceFromRaw(const QString& raw) {
    // The match is exact: "cache" gives cache, while "Cache" gives nullopt, which is not the same
    // as the value none.
    for (const auto source : {MoreAppsSource::network, MoreAppsSource::cache, MoreAppsSource::bundled,
                              MoreAppsSource::none}) {
        if (rawValue(source) == raw) return source;
    }
    return std::nullopt;
}

}  // namespace sidelist
