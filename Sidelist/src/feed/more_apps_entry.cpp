/*
 * Works out where a feed entry's link leads and which texts it shows in a language. The host
 * checks share one strict parse, and the text lookups share one search for a replacement. link()
 * relies on the maker-site check to decide whether to add tracking.
 */
#include "sidelist/feed/more_apps_entry.h"

#include "sidelist/feed/more_apps_hosts.h"
#include "feed/utm_token.h"

#include <QUrlQuery>

namespace sidelist {

namespace {

QString lowerHost(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return {};
    return parsed.host().toLower();
}

const MoreAppsEntry::Localized* replacement(const MoreAppsEntry& entry, const QString& language) {
    if (!entry.localized) return nullptr;
    // The match is exact: "es-MX" does not find an entry stored under "es".
    const auto found = entry.localized->find(language);
    return found == entry.localized->end() ? nullptr : &found->second;
}

}  // namespace

bool MoreAppsEntry::isAppStore() const {
    const QString host = lowerHost(url);
    return !host.isEmpty() && host == MoreAppsHosts::appStore();
}

bool MoreAppsEntry::isMakerSite() const {
    const QString host = lowerHost(url);
    const QString maker = MoreAppsHosts::makerSite();
    return !host.isEmpty() && (host == maker || host == QStringLiteral("www.") + maker);
}

QString MoreAppsEntry::localizedName(const QString& language) const {
    const Localized* local = replacement(*this, language);
    // Name and detail fall back separately, so a replacement may translate just one of them.
    return local && local->name ? *local->name : name;
}

QString MoreAppsEntry::localizedDetail(const QString& language) const {
    const Localized* local = replacement(*this, language);
    return local && local->detail ? *local->detail : detail;
}

std::optional<QUrl> MoreAppsEntry::link(const QString& utmSource) const {
    QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return std::nullopt;
    if (isMakerSite() && isValidUtmToken(utmSource)) {
        // setQuery() replaces the whole query: an address ending in "?a=1" loses that part.
        parsed.setQuery(QStringLiteral("utm_source=") + utmSource +
                        QStringLiteral("&utm_medium=mac-app&utm_campaign=more-apps"));
    }
    return parsed;
}

}  // namespace sidelist
