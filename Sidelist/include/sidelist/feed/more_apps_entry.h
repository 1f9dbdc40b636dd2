#pragma once

#include <QString>
#include <QUrl>

#include <map>
#include <optional>

namespace sidelist {

// One application of the other-apps feed, as decoded. Only entries of a feed that passed
// MoreAppsValidator are ever shown. A plain value; safe to copy between threads.
struct MoreAppsEntry {
    // A per-language replacement of the entry's name and detail.
    struct Localized {
        std::optional<QString> name;
        std::optional<QString> detail;
        bool operator==(const Localized&) const = default;
    };

    QString id;
    QString name;
    QString detail;
    QString symbol;
    QString tint;
    QString url;
    std::optional<QString> bundleId;
    // Language code ("es") to its replacement.
    std::optional<std::map<QString, Localized>> localized;

    bool operator==(const MoreAppsEntry&) const = default;

    // Whether `url` leads to the application store's web host.
    bool isAppStore() const;
    // Whether `url` leads to the maker's site, bare or "www.".
    bool isMakerSite() const;

    // The replacement for `language` when there is one, else the entry's own text.
    QString localizedName(const QString& language) const;
    QString localizedDetail(const QString& language) const;

    // The address a row opens: maker-site links get the tracking query when `utmSource`
    // is a valid token; other links stay as they are. Nothing when `url` does not parse.
    std::optional<QUrl> link(const QString& utmSource) const;
};

}  // namespace sidelist
