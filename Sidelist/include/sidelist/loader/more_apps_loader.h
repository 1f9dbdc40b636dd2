#pragma once

#include "sidelist/feed/more_apps_feed.h"
#include "sidelist/loader/feed_transport.h"
#include "sidelist/loader/more_apps_source.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace sidelist {

// Obtains the other-apps feed: from the maker's site at most once in 24 hours counted
// from the last attempt (a conditional GET), from its cache folder, or from the fallback
// copy in the package's resources. Every document passes MoreAppsValidator first.
//
// A network attempt runs in three steps: beginRefresh() stamps it and gives the request,
// the transport sends it, finishRefresh() checks and stores its answer.
//
// A value with no mutable state of its own: what it remembers lies in the two cache
// files, which are replaced atomically. Its functions are file work that waits for
// nothing and may be called from any thread; the transport is called by the owner of the
// attempt, on a thread with an event loop. None of the operations reports why something
// failed.
struct MoreAppsLoader {
    // The validators of the last stored body and the time of the last attempt.
    struct Meta {
        std::optional<QString> etag;
        std::optional<QString> lastModified;
        // Seconds since 2001-01-01 00:00:00 UTC.
        std::optional<double> checkedAt;
        bool operator==(const Meta&) const = default;
    };

    static constexpr double requestTimeout = 5.0;
    static constexpr double checkInterval = 86400.0;
    static inline const QString feedFileName = QStringLiteral("more-apps.json");
    static inline const QString metaFileName = QStringLiteral("more-apps.meta.json");

    QUrl feedURL = defaultFeedURL();
    QString cacheDirectory = defaultCacheDirectory();
    std::function<std::optional<QByteArray>()> bundled = &MoreAppsLoader::readBundledFeed;
    std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;
    FeedTransport transport = defaultTransport();

    // https://<maker site>/mac/more-apps.json
    static QUrl defaultFeedURL();
    // <generic cache folder>/<desktop-file id or "Sidelist">/MoreApps
    static QString defaultCacheDirectory();
    // The fallback copy from the package's resources.
    static std::optional<QByteArray> readBundledFeed();
    // The network transport (the bounded HTTP request) with the system's TLS settings.
    static FeedTransport defaultTransport();

    std::optional<MoreAppsFeed> loadCached() const;
    std::optional<MoreAppsFeed> loadBundled() const;
    // The cached feed, else the fallback copy, else nothing.
    std::optional<std::pair<MoreAppsFeed, MoreAppsSource>> loadLocal() const;

    // Whether a network attempt is due: no readable stamp, 24 hours or more since it, or
    // a stamp in the future (the clock was set back).
    bool isDue() const;

    // One network attempt: the request to send, and the metadata stored with its answer.
    struct Attempt {
        FeedRequest request;
        Meta meta;
        bool operator==(const Attempt&) const = default;
    };

    // When an attempt is due, stamps it (so that a failed one also waits a day) and gives
    // its request, conditional when a cached body is there to fall back on; else nothing.
    std::optional<Attempt> beginRefresh() const;
    // The new feed an attempt's answer brings, stored in the cache folder with its
    // validators; nothing when the answer was no new valid document from the feed's own
    // host over https.
    std::optional<MoreAppsFeed> finishRefresh(const Attempt& attempt, const std::optional<FeedResponse>& response) const;

    // Writes the metadata file; failures are ignored.
    void saveMeta(const Meta& meta) const;
    std::optional<Meta> loadMeta() const;

    // A header value kept only when non-empty, at most 200 characters and printable ASCII.
    static std::optional<QString> headerValue(const FeedResponse& response, const QByteArray& name);

    // Seconds since 2001-01-01 00:00:00 UTC, the stamp's epoch.
    static double referenceSeconds(const QDateTime& time);

private:
    // isDue() for metadata already read.
    bool isDue(const std::optional<Meta>& meta) const;
};

// Whether the application may reach the network at all.
namespace MoreAppsNetwork {
// A sandboxed application needs the network-client permission; others may always.
bool allows(bool sandboxed, bool networkClient);
// Computed once per process: a Linux program that is not sandboxed may use the network.
bool isAllowed();
}  // namespace MoreAppsNetwork

}  // namespace sidelist
