#pragma once

#include <QString>

#include <optional>

namespace sidelist {

// What the host application tells the other-apps list about itself.
struct MoreAppsConfig {
    // The host's own id in the feed; its entry is never listed.
    QString thisApp;
    // The tracking token of maker-site links and the See-all address.
    QString utmSource;
    // Sold outside the store: every allowed host is listed and the See-all row shows.
    bool isDirect = true;
    // The host's bundle identifier; an entry with the same one is never listed.
    std::optional<QString> bundleID;
    // Whether the list may fetch the feed from the network.
    bool allowsNetwork = true;

    bool operator==(const MoreAppsConfig&) const = default;

    // `utmSource` becomes `thisApp` when none is given.
    static MoreAppsConfig make(QString thisApp, std::optional<QString> utmSource, bool isDirect,
                               std::optional<QString> bundleID, bool allowsNetwork) {
        MoreAppsConfig config;
        config.utmSource = utmSource.value_or(thisApp);
        config.thisApp = std::move(thisApp);
        config.isDirect = isDirect;
        config.bundleID = std::move(bundleID);
        config.allowsNetwork = allowsNetwork;
        return config;
    }
};

}  // namespace sidelist
