/*
 * Finds the feed on disk or in the resources and decides when and how to fetch a new one. A
 * refresh has two halves around a request made elsewhere: beginRefresh() stamps the attempt and
 * prepares the request, and finishRefresh() checks the answer and stores it. The cache directory
 * holds two files, the feed body and its metadata, and their order of writing matters. Failures
 * give nothing instead of an error, so the caller keeps what it has.
 */
#include "sidelist/loader/more_apps_loader.h"

#include "json/feed_json.h"
#include "sidelist/feed/more_apps_hosts.h"
#include "sidelist/feed/more_apps_validator.h"
#include "sidelist/loader/network_transport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

#include <chrono>

namespace sidelist {

namespace {

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte over the limit is enough to refuse the document unparsed.
    QByteArray bytes = file.read(MoreAppsValidator::maxBytes + 1);
    // A read that broke off would otherwise pass for a shorter document.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// The file is replaced only once every byte reached it: commit() renames even when its
// final flush fails, so the flush is checked first.
bool writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write counts as a failure too; cancelling leaves the old file in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Drops the kind of error, so an unreadable file and a refused feed look alike and loadLocal()
// moves on to the next source.
std::optional<MoreAppsFeed> decoded(const std::optional<QByteArray>& bytes) {
    if (!bytes) return std::nullopt;
    auto result = MoreAppsValidator::decode(*bytes);
    if (auto* feed = std::get_if<MoreAppsFeed>(&result)) return std::move(*feed);
    return std::nullopt;
}

// The application's desktop-file id when it is a plain name, else the package's name.
QString cacheOwnerName() {
    QString id = QGuiApplication::desktopFileName();
    // "notes.desktop" gives "notes". The name becomes one folder of a path, so an empty name, dots
    // alone, separators and null characters are turned down below.
    if (id.endsWith(QStringLiteral(".desktop"))) id.chop(8);
    if (id.isEmpty() || id == QStringLiteral(".") || id == QStringLiteral("..") || id.contains(QLatin1Char('/')) ||
        id.contains(QLatin1Char('\\')) || id.contains(QChar(0))) {
        return QStringLiteral("Sidelist");
    }
    return id;
}

}  // namespace

QUrl MoreAppsLoader::defaultFeedURL() {
    static const QUrl url(QStringLiteral("https://") + MoreAppsHosts::makerSite() +
                          QStringLiteral("/mac/more-apps.json"));
    return url;
}

QString MoreAppsLoader::defaultCacheDirectory() {
    // The generic cache location is shared between applications, which is why the owner's name is
    // added to the path.
    QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty()) root = QDir::tempPath();
    return root + QLatin1Char('/') + cacheOwnerName() + QStringLiteral("/MoreApps");
}

std::optional<QByteArray> MoreAppsLoader::readBundledFeed() {
    return readFile(QStringLiteral(":/Sidelist_Sidelist.bundle/more-apps.json"));
}

FeedTransport MoreAppsLoader::defaultTransport() { return NetworkTransport::make(); }

// Seconds since the start of 2001 in UTC, with fractions: 1500 ms after it gives 1.5. Earlier
// times are negative.
double MoreAppsLoader::referenceSeconds(const QDateTime& time) {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return static_cast<double>(reference.msecsTo(time)) / 1000.0;
}

std::optional<MoreAppsFeed> MoreAppsLoader::loadCached() const {
    return decoded(readFile(cacheDirectory + QLatin1Char('/') + feedFileName));
}

std::optional<MoreAppsFeed> MoreAppsLoader::loadBundled() const {
    if (!bundled) return std::nullopt;
    return decoded(bundled());
}

std::optional<std::pair<MoreAppsFeed, MoreAppsSource>> MoreAppsLoader::loadLocal() const {
    // The cache goes first; the bundled feed serves when the cached one is missing or no longer
    // passes validation.
    if (auto feed = loadCached()) return std::pair{std::move(*feed), MoreAppsSource::cache};
    if (auto feed = loadBundled()) return std::pair{std::move(*feed), MoreAppsSource::bundled};
    return std::nullopt;
}

std::optional<MoreAppsLoader::Meta> MoreAppsLoader::loadMeta() const {
    const auto bytes = readFile(cacheDirectory + QLatin1Char('/') + metaFileName);
    if (!bytes) return std::nullopt;
    return json::decodeMeta(*bytes);
}

// A failed write is not reported, and the earlier metadata then stays in force.
void MoreAppsLoader::saveMeta(const Meta& meta) const {
    QDir().mkpath(cacheDirectory);
    writeAtomically(cacheDirectory + QLatin1Char('/') + metaFileName, json::encodeMeta(meta));
}

bool MoreAppsLoader::isDue() const { return isDue(loadMeta()); }

bool MoreAppsLoader::isDue(const std::optional<Meta>& meta) const {
    if (!meta || !meta->checkedAt) return true;
    const double elapsed = referenceSeconds(now()) - *meta->checkedAt;
    // A negative value means the clock was set back: a stamp of 1000 at time 900 gives -100.
    // Without this test, checks would stop until the clock caught up.
    return elapsed >= checkInterval || elapsed < 0;
}

// These values are stored as JSON and later sent back as request headers, so only printable ASCII
// of 1 to 200 bytes is kept. Anything else counts as absent.
std::optional<QString> MoreAppsLoader::headerValue(const FeedResponse& response, const QByteArray& name) {
    const auto value = response.header(name);
    if (!value || value->isEmpty() || value->size() > 200) return std::nullopt;
    for (const char c : *value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) return std::nullopt;
    }
    return QString::fromLatin1(*value);
}

std::optional<MoreAppsLoader::Attempt> MoreAppsLoader::beginRefresh() const {
    const std::optional<Meta> stored = loadMeta();
    if (!isDue(stored)) return std::nullopt;

    // The attempt is stamped before the request, so a failed one also waits a day.
    Attempt attempt;
    // Keeps the stored ETag and date, so stamping the attempt does not lose them.
    attempt.meta = stored.value_or(Meta{});
    attempt.meta.checkedAt = referenceSeconds(now());
    saveMeta(attempt.meta);

    FeedRequest& request = attempt.request;
    request.url = feedURL;
    // The timeout is held in seconds: 1.5 becomes 1500 ms.
    request.timeout = std::chrono::milliseconds(static_cast<long long>(requestTimeout * 1000));
    request.headers.emplace_back("Accept", "application/json");
    // Validators only go with a body we still have, or a 304 would leave us with none.
    if (loadCached()) {
        if (attempt.meta.etag) request.headers.emplace_back("If-None-Match", attempt.meta.etag->toLatin1());
        if (attempt.meta.lastModified) {
            request.headers.emplace_back("If-Modified-Since", attempt.meta.lastModified->toLatin1());
        }
    }
    return attempt;
}

std::optional<MoreAppsFeed> MoreAppsLoader::finishRefresh(const Attempt& attempt,
                                                         const std::optional<FeedResponse>& response) const {
    if (!response) return std::nullopt;

    // Only an answer from the feed's own host over https counts.
    if (response->url.scheme() != QStringLiteral("https") ||
        response->url.host().toLower() != feedURL.host().toLower()) {
        return std::nullopt;
    }
    // A 304 ends here too: the cached feed stays, and the stamp saved by beginRefresh() already
    // records the check.
    if (response->status != 200) return std::nullopt;

    auto result = MoreAppsValidator::decode(response->body);
    auto* feed = std::get_if<MoreAppsFeed>(&result);
    if (!feed) return std::nullopt;

    // The body is written before its metadata, and the metadata only if that worked. The other
    // order could pair new validators with an old body, and later 304 answers would then keep that
    // old body.
    if (QDir().mkpath(cacheDirectory) &&
        writeAtomically(cacheDirectory + QLatin1Char('/') + feedFileName, response->body)) {
        Meta meta = attempt.meta;
        // A header the answer lacks clears the old value, which belonged to the previous body.
        meta.etag = headerValue(*response, "ETag");
        meta.lastModified = headerValue(*response, "Last-Modified");
        saveMeta(meta);
    }
    // Returned even when it could not be saved, so the new feed can still be shown.
    return std::move(*feed);
}

namespace MoreAppsNetwork {

// Outside a sandbox the second argument does not matter; inside one it decides.
bool allows(bool sandboxed, bool networkClient) { return !sandboxed || networkClient; }

bool isAllowed() {
    // No sandbox entitlements exist for a Linux program; it runs unsandboxed.
    static const bool allowed = allows(false, false);
    return allowed;
}

}  // namespace MoreAppsNetwork

}  // namespace sidelist
