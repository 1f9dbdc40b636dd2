/*
 * Runs an update session as a chain of stages: the feed is fetched, a newer item is offered to the
 * user, its archive is downloaded, verified and unpacked, and the result is swapped in for the
 * running install. Each result comes back through a callback that carries its session number and
 * acts only if that session is current and still in the expected stage, so late or repeated
 * answers fall through. The driver is called at each turn the user should see. Failures and
 * cancellations meet in endSession(), which frees whatever the session holds. start() must succeed
 * before updates can be installed or scheduled.
 */
#include "updates/framework/software_updater.h"

#include "updates/framework/update_signature.h"
#include "updates/framework/update_version.h"

#include "net/http_fetch.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QFutureWatcher>

#include <algorithm>
#include <memory>

namespace lumograph::updates {

namespace {

// How long the feed or the download may go without a byte before it counts as failed.
constexpr std::chrono::milliseconds feedIdleTimeout{15000};
constexpr std::chrono::milliseconds downloadIdleTimeout{30000};

// StrictMode makes a malformed address an invalid QUrl instead of having Qt repair it, so what is
// fetched is what was written. Which valid addresses are allowed is left to the validator.
std::optional<QUrl> fetchable(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!UpdateFeedValidator::isFetchableUrl(url)) return std::nullopt;
    return url;
}

}  // namespace

// The driver is kept by reference and must outlive the updater. Nothing is checked or scheduled
// until start() or checkForUpdates() is called.
SoftwareUpdater::SoftwareUpdater(UserDriver& driver, Config config, QObject* parent)
    : QObject(parent), driver_(driver), config_(std::move(config)) {
    settings_ = config_.settingsFile
                    ? std::make_unique<QSettings>(*config_.settingsFile, QSettings::IniFormat)
                    : std::make_unique<QSettings>();
    // Single shot, because the wait is worked out anew from the stored last check time whenever
    // scheduleNextCheck() arms the timer.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SoftwareUpdater::checkInBackground);
}

SoftwareUpdater::~SoftwareUpdater() {
    // The request is a child: it goes, its connection closed, after this body.
    if (request_) request_->abort();
    // remove() closes the file before deleting it, so a partial download is not left in the cache.
    // An unpacking still running is stopped by its own destructor when the members go.
    if (download_) download_->remove();
    // Set only between a finished unpacking and a successful swap, so this removes an update that
    // was never installed.
    if (!staged_.isEmpty()) QDir(staged_).removeRecursively();
}

// A refused feed address returns before started_ is set, so start() may be called again once the
// setting is corrected.
bool SoftwareUpdater::start(QString& errorDescription) {
    if (started_) {
        errorDescription = tr("The updater has already started.");
        return false;
    }
    // Counted whether or not the updater can run: the question below waits for the second
    // launch, so that it never covers the application before the user has seen it.
    const bool launchedBefore = settings_->value(launchedBeforeKey, false).toBool();
    if (!launchedBefore) settings_->setValue(launchedBeforeKey, true);
    if (const auto refused = refusedFeedAddress()) {
        errorDescription = refusedFeedSentence(*refused);
        return false;
    }
    started_ = true;
    publicKey_ = config_.publicKey ? config_.publicKey : UpdateSignature::builtInPublicKey();
    // Looked up once and kept. Until this has run canInstall() is false, so a check made before
    // start() can only offer information.
    install_ = PortableInstall::detect(config_.programPath.value_or(QCoreApplication::applicationFilePath()));

    // Without a feed there is nothing to check on one's own: no question until there is one.
    if (launchedBefore && !settings_->contains(automaticChecksKey) && feedUrl()) {
        // Asked on the next turn of the event loop, once the application is up.
        QPointer<SoftwareUpdater> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            // Copies of the callback share this flag, so only the first answer is stored however
            // often the driver calls it.
            auto answered = std::make_shared<bool>(false);
            self->driver_.showUpdatePermissionRequest(
                UpdatePermissionRequest{self->config_.appName},
                [self, answered](UpdatePermissionResponse response) {
                    if (!self || *answered) return;
                    *answered = true;
                    // A refusal is stored too: the key then exists, and the question is not asked
                    // again at later launches.
                    self->settings_->setValue(automaticChecksKey, response.automaticChecks);
                    self->scheduleNextCheck();
                });
        });
    }
    // While the question is unanswered the setting reads as false, so this call leaves the timer
    // stopped; the answer schedules again.
    scheduleNextCheck();
    return true;
}

// A setting that is present but empty counts as refused and gives an empty address, not none. Only
// a missing key means there is nothing to complain about.
std::optional<QString> SoftwareUpdater::refusedFeedAddress() const {
    if (!settings_->contains(feedUrlKey)) return std::nullopt;
    const QString address = settings_->value(feedUrlKey).toString();
    if (fetchable(address)) return std::nullopt;
    return address;
}

QString SoftwareUpdater::refusedFeedSentence(const QString& address) const {
    // Both values go into one arg() call, which fills the markers in a single pass. With chained
    // calls, an escape such as %20 in the address could be taken for a marker.
    return tr("The update feed address “%1” in the settings is not used: %2 reads updates only "
              "from https addresses, or from http addresses on this computer.")
        .arg(address, config_.appName);
}

// A setting that exists wins outright: if its address is refused the result is none, with no fall
// back to the default feed.
std::optional<QUrl> SoftwareUpdater::feedUrl() const {
    if (settings_->contains(feedUrlKey)) return fetchable(settings_->value(feedUrlKey).toString());
    return fetchable(config_.defaultFeedUrl.value_or(QStringLiteral(LUMOGRAPH_UPDATE_FEED_URL)));
}

bool SoftwareUpdater::canInstall() const { return install_.has_value() && publicKey_.has_value(); }

// None, for a missing or unreadable time, makes scheduleNextCheck() treat a check as due at once.
std::optional<QDateTime> SoftwareUpdater::lastCheckTime() const {
    const QDateTime time = settings_->value(lastCheckKey).toDateTime();
    if (!time.isValid()) return std::nullopt;
    return time;
}

std::optional<QString> SoftwareUpdater::skippedVersion() const {
    const QString version = settings_->value(skippedVersionKey).toString();
    if (version.isEmpty()) return std::nullopt;
    return version;
}

void SoftwareUpdater::scheduleNextCheck() {
    timer_.stop();
    if (!started_ || !settings_->value(automaticChecksKey, false).toBool()) return;
    // Widened before multiplying, since an int of milliseconds overflows beyond about 24 days. The
    // interval must not be negative, because it is the upper bound of the clamp below.
    const qint64 interval = qint64(config_.checkIntervalSeconds) * 1000;
    qint64 delay = 0;
    if (const auto last = lastCheckTime()) {
        // With the default interval of 86,400,000 ms, a check 20 hours ago leaves 14,400,000 ms to
        // wait. One 30 hours ago gives a negative number, which becomes 0 and fires as soon as the
        // event loop runs.
        delay = QDateTime::currentDateTimeUtc().msecsTo(last->addMSecs(interval));
        // A last check in the future (a clock set back) counts as due after one interval.
        delay = std::clamp<qint64>(delay, 0, interval);
    }
    // The timer takes an int, about 24.8 days of milliseconds; a longer delay is capped there
    // instead of wrapping to a negative one.
    timer_.start(static_cast<int>(std::min<qint64>(delay, std::numeric_limits<int>::max())));
}

void SoftwareUpdater::checkForUpdates() { beginCheck(true); }

void SoftwareUpdater::checkInBackground() { beginCheck(false); }

void SoftwareUpdater::beginCheck(bool userInitiated) {
    if (stage_ == Stage::awaitingAnswer) {
        // Nobody answered the last update found: end that session instead of waiting.
        endSession();
        // The session is ended first, so an answer the driver gives while dismissing finds the
        // stage idle and is ignored.
        driver_.dismissUpdateInstallation();
    } else if (stage_ != Stage::idle) {
        // A session that is already working is left alone; a user who asks again is only shown the
        // one in progress.
        if (userInitiated) driver_.showUpdateInFocus();
        return;
    }
    // The new number makes callbacks of earlier sessions stale: an answer bound to session 3 does
    // nothing once session_ is 4, even if the stage happens to match.
    ++session_;
    stage_ = Stage::checking;
    userInitiated_ = userInitiated;
    // Stored before the outcome is known, so a failed check counts as well and the next one waits
    // a full interval, even across a restart. It must come before scheduleNextCheck(), which reads
    // it.
    settings_->setValue(lastCheckKey, QDateTime::currentDateTimeUtc());
    scheduleNextCheck();

    const std::optional<QUrl> feed = feedUrl();
    if (!feed) {
        if (const auto refused = refusedFeedAddress())
            fail(UpdateError::Kind::refusedFeed, refusedFeedSentence(*refused));
        else
            fail(UpdateError::Kind::noFeed, tr("No update feed is configured for %1.").arg(config_.appName));
        return;
    }
    const quint64 session = session_;
    net::HttpFetch::Options options;
    options.totalTimeout = config_.feedTimeout;
    // The idle limit never exceeds the total: 15 s with the default 30 s, but 5 s if feedTimeout
    // is set to 5 s.
    options.idleTimeout = std::min(feedIdleTimeout, config_.feedTimeout);
    // The size cap holds before anything is parsed: a feed longer than any is cut off as
    // it comes, as a failed transfer.
    options.maxBodyBytes = UpdateFeedValidator::maxBytes;
    auto* request = new net::HttpFetch(*feed, options, this);
    request_ = request;
    auto body = std::make_shared<QByteArray>();
    connect(request, &net::HttpFetch::received, this, [body](const QByteArray& piece) { body->append(piece); });
    connect(request, &net::HttpFetch::finished, this, [this, session, request, body](const net::HttpFetch::Result& result) {
        // Deleted later because this runs inside the request's own signal.
        request->deleteLater();
        // Both lambdas share the buffer and live as long as the request's connections, so the
        // bytes are moved out here rather than held until the request is deleted.
        const QByteArray bytes = std::exchange(*body, QByteArray());
        feedArrived(session, result.status, result.failure.has_value(), bytes);
    });
    request->start();
    if (userInitiated) {
        QPointer<SoftwareUpdater> self(this);
        driver_.showUserInitiatedUpdateCheck([self, session] {
            // Cancelling works only while the feed is being fetched. Once an update has been
            // offered, this callback does nothing.
            if (self && self->isCurrent(session) && self->stage_ == Stage::checking) self->endSession();
        });
    }
}

void SoftwareUpdater::feedArrived(quint64 session, int status, bool failed, const QByteArray& bytes) {
    if (!isCurrent(session) || stage_ != Stage::checking) return;
    request_ = nullptr;
    if (failed || status != 200) {
        fail(UpdateError::Kind::network, tr("The update information could not be loaded."));
        return;
    }
    const std::optional<UpdateFeed> feed = UpdateFeedValidator::decode(bytes);
    // A feed that cannot be decoded and one that yields no item end the same way, as an invalid
    // feed.
    const std::optional<UpdateItem> item = feed ? UpdateFeedValidator::newest(*feed) : std::nullopt;
    if (!item) {
        fail(UpdateError::Kind::invalidFeed, tr("The update information is not valid."));
        return;
    }
    // A current version that does not parse counts as 0, so a development build with a free-form
    // name is still offered releases.
    const QString current =
        UpdateVersion::parse(config_.currentVersion) ? config_.currentVersion : QStringLiteral("0");
    // Only a strictly newer version goes on. Versions that cannot be compared give 0 here and
    // count as not newer.
    if (UpdateVersion::compare(item->version, current).value_or(0) <= 0) {
        const bool tell = userInitiated_;
        // Closed before the driver is told, so a check started from that call begins from idle.
        endSession();
        if (tell) {
            driver_.showUpdateNotFound(
                UpdateError{UpdateError::Kind::noUpdate,
                            tr("%1 %2 is the newest version.").arg(config_.appName, config_.currentVersion)},
                [] {});
        }
        return;
    }
    // A skipped version silences scheduled checks only, and only for that exact version: a user's
    // own check still offers it, and a later release is offered again.
    if (!userInitiated_ && skippedVersion() == item->version) {
        endSession();
        return;
    }
    found(*item);
}

void SoftwareUpdater::found(const UpdateItem& foundItem) {
    UpdateItem item = foundItem;
    if (!canInstall()) item.isInformationOnly = true;
    item_ = item;
    // The item and stage are set before the driver is called, because it may answer within the
    // call and answer() needs both.
    stage_ = Stage::awaitingAnswer;
    const quint64 session = session_;
    QPointer<SoftwareUpdater> self(this);
    driver_.showUpdateFound(item, UserUpdateState{userInitiated_, UpdateStage::notDownloaded},
                            [self, session](UpdateChoice choice) {
                                if (self) self->answer(session, choice);
                            });
}

// Every choice moves the stage on from awaitingAnswer, so a second answer stops at the guard.
void SoftwareUpdater::answer(quint64 session, UpdateChoice choice) {
    if (!isCurrent(session) || stage_ != Stage::awaitingAnswer) return;
    switch (choice) {
    case UpdateChoice::skip:
        settings_->setValue(skippedVersionKey, item_->version);
        endSession();
        return;
    case UpdateChoice::dismiss:
        endSession();
        return;
    case UpdateChoice::install:
        if (item_->isInformationOnly) {
            // Copied out first, since endSession() clears item_.
            const std::optional<QUrl> page = item_->downloadPage;
            endSession();
            if (page) openBrowsable(*page);
            return;
        }
        startDownload();
        return;
    }
}

QString SoftwareUpdater::defaultCacheFolder() {
    // The application's one cache folder is named after its desktop-file id, as the
    // other-apps list names its own; the application name stands in when there is none.
    QString owner = QGuiApplication::desktopFileName();
    // Drops the eight characters of the suffix: "editor.desktop" gives "editor". Names that are
    // empty, are "." or "..", or contain a separator are replaced below, as they could lead
    // outside the owner's folder.
    if (owner.endsWith(QStringLiteral(".desktop"))) owner.chop(8);
    if (owner.isEmpty() || owner == QStringLiteral(".") || owner == QStringLiteral("..") ||
        owner.contains(QLatin1Char('/')) || owner.contains(QLatin1Char('\\')) || owner.contains(QChar(0))) {
        owner = QCoreApplication::applicationName();
    }
    // The generic location does not include the application's name, so the owner is added by hand.
    QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty()) root = QDir::tempPath();
    return root + QLatin1Char('/') + owner + QStringLiteral("/Updates");
}

QString SoftwareUpdater::cacheFolder() const { return config_.cacheFolder.value_or(defaultCacheFolder()); }

void SoftwareUpdater::startDownload() {
    stage_ = Stage::downloading;
    const QString folder = cacheFolder();
    QDir().mkpath(folder);
    // The version is dotted digits only (validated), so it is safe in a file name.
    download_ = std::make_unique<QFile>(QDir(folder).filePath(item_->version + QStringLiteral(".download")));
    // Truncate overwrites a file of the same version left by an earlier run. A folder that could
    // not be created also shows up here, as a failed open.
    if (!download_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(UpdateError::Kind::network, tr("The update could not be saved in the cache folder."));
        return;
    }
    received_ = 0;
    const quint64 session = session_;
    // The deadline grows with the announced length. At the defaults, 52,428,800 bytes at 131,072
    // per second add 400 s to the fixed 60 s, 460 s in all. The division rounds down, and the pace
    // is raised to at least 1 to avoid dividing by zero.
    const std::int64_t length = item_->downloadLength;
    net::HttpFetch::Options options;
    options.totalTimeout =
        config_.downloadTimeout + std::chrono::seconds(length / std::max<std::int64_t>(config_.downloadPace, 1));
    options.idleTimeout = std::min(downloadIdleTimeout, config_.downloadTimeout);
    // An answer longer than announced ends one byte past its length, a bad download.
    options.maxBodyBytes = length;
    auto* request = new net::HttpFetch(item_->downloadUrl, options, this);
    request_ = request;
    // Each piece goes to the file as it comes; bytes past the announced length are not
    // written, and downloadFinished() reports them.
    connect(request, &net::HttpFetch::received, this, [this, session](const QByteArray& piece) {
        // Once the session has ended, item_ and download_ are empty, so this guard must come
        // before they are used.
        if (!isCurrent(session) || stage_ != Stage::downloading) return;
        // Counted before the length test so that an overrun stays visible: with 1000 bytes
        // announced, pieces of 600 and 401 leave 1001 here, and the second piece is not written at
        // all.
        received_ += piece.size();
        if (received_ > item_->downloadLength) return;
        download_->write(piece);
        driver_.showDownloadDidReceiveData(piece.size());
    });
    connect(request, &net::HttpFetch::finished, this, [this, session, request](const net::HttpFetch::Result& result) {
        request->deleteLater();
        downloadFinished(session, result.status, result.failure.has_value());
    });
    request->start();
    QPointer<SoftwareUpdater> self(this);
    driver_.showDownloadInitiated([self, session] {
        if (!self || !self->isCurrent(session) || self->stage_ != Stage::downloading) return;
        self->endSession();
        self->driver_.dismissUpdateInstallation();
    });
    driver_.showDownloadDidReceiveExpectedContentLength(item_->downloadLength);
}

void SoftwareUpdater::downloadFinished(quint64 session, int status, bool failed) {
    if (!isCurrent(session) || stage_ != Stage::downloading) return;
    request_ = nullptr;
    const bool fetched = !failed && status >= 200 && status <= 299;
    // Closing flushes buffered bytes, which must be on disk before the worker opens the file by
    // its path.
    download_->close();
    // More bytes than announced, or a complete answer of the wrong size, is a bad download;
    // a transfer that broke off is a network failure.
    if (received_ > item_->downloadLength || (fetched && received_ != item_->downloadLength)) {
        fail(UpdateError::Kind::badDownload, tr("The downloaded update does not have the expected size."));
        return;
    }
    if (!fetched) {
        fail(UpdateError::Kind::network, tr("The update could not be downloaded."));
        return;
    }
    // Checking the signature and unpacking read the whole download: both run on a worker,
    // and their results come back here on the main thread.
    stage_ = Stage::verifying;
    // The worker gets copies and touches no member: the session may end on the main thread while
    // it is still reading.
    const QString path = download_->fileName();
    const std::optional<QByteArray> key = publicKey_;
    const QByteArray signature = item_->signature;
    // Without a public key the result is false, the same as a bad signature.
    onWorker<bool>([path, key, signature] { return key && UpdateSignature::verifyFile(path, signature, *key); },
                   [this, session](bool valid) { verified(session, valid); });
}

void SoftwareUpdater::verified(quint64 session, bool valid) {
    if (!isCurrent(session) || stage_ != Stage::verifying) return;
    if (!valid) {
        fail(UpdateError::Kind::badDownload,
             tr("The downloaded update is not signed by the maker of %1, so it was not installed.")
                 .arg(config_.appName));
        return;
    }
    stage_ = Stage::unpacking;
    driver_.showDownloadDidStartExtractingUpdate();
    driver_.showExtractionReceivedProgress(0.0);
    const QString path = download_->fileName();
    // tar runs as a child process watched from this thread; it is stopped if the session
    // or the updater ends first.
    unpacking_ = install_->unpack(path, [this, session, path](std::optional<QString> staged, QString error) {
        // The archive is no longer needed once tar has ended, whether it succeeded or not.
        QFile::remove(path);
        // This callback runs inside the unpacking object, so that object cannot be deleted on the
        // spot. Releasing it first also keeps endSession(), which unpacked() may reach through
        // fail(), from destroying it in the middle of its own call.
        if (unpacking_) unpacking_.release()->deleteLater();
        unpacked(session, Unpacked{std::move(staged), std::move(error)});
    });
}

void SoftwareUpdater::unpacked(quint64 session, const Unpacked& result) {
    if (!isCurrent(session) || stage_ != Stage::unpacking) {
        // The folder was handed over with the result and no session will take it, so it is removed
        // here.
        if (result.staged) QDir(*result.staged).removeRecursively();
        return;
    }
    download_.reset();
    if (!result.staged) {
        fail(UpdateError::Kind::installFailed, result.error);
        return;
    }
    // From here staged_ owns the folder: endSession() and the destructor delete it unless
    // install() clears the name first.
    staged_ = *result.staged;
    driver_.showExtractionReceivedProgress(1.0);
    stage_ = Stage::awaitingInstall;
    QPointer<SoftwareUpdater> self(this);
    driver_.showReadyToInstallAndRelaunch([self, session](UpdateChoice choice) {
        if (self) self->readyToInstall(session, choice);
    });
}

void SoftwareUpdater::readyToInstall(quint64 session, UpdateChoice choice) {
    if (!isCurrent(session) || stage_ != Stage::awaitingInstall) return;
    if (choice == UpdateChoice::install) {
        install();
        return;
    }
    // Any choice but install discards the unpacked copy; skip also remembers the version, which
    // must be read before endSession() clears item_.
    if (choice == UpdateChoice::skip) settings_->setValue(skippedVersionKey, item_->version);
    endSession();
}

void SoftwareUpdater::install() {
    stage_ = Stage::installing;
    const quint64 session = session_;
    QPointer<SoftwareUpdater> self(this);
    // The callback runs this method again from the top, but only while the stage is still
    // installing; both fail() and a finished install leave it idle.
    driver_.showInstallingUpdate(false, [self, session] {
        if (self && self->isCurrent(session) && self->stage_ == Stage::installing) self->install();
    });
    // Saving comes before the swap, so a refusal leaves the installed copy as it was.
    if (config_.saveBeforeInstall && !config_.saveBeforeInstall()) {
        fail(UpdateError::Kind::installFailed,
             tr("The report could not be saved, so the update was not installed."));
        return;
    }
    QString error;
    if (!install_->replace(staged_, error)) {
        fail(UpdateError::Kind::installFailed, error);
        return;
    }
    // The new copy now sits at the install's own path. Clearing the name stops endSession() from
    // deleting anything at the staging path.
    staged_.clear();
    const QString program = install_->programPath();
    // Started only after the swap, so the unchanged program path now leads to the new copy. This
    // process keeps running until the driver calls back.
    const bool relaunched = config_.launch ? config_.launch(program) : QProcess::startDetached(program, {});
    endSession();
    // Copied into the callback so that quitting does not depend on the updater still existing.
    auto quit = config_.quit ? config_.quit : [] { QCoreApplication::quit(); };
    auto once = std::make_shared<bool>(false);
    driver_.showUpdateInstalledAndRelaunched(relaunched, [quit, once] {
        if (*once) return;
        *once = true;
        quit();
    });
}

void SoftwareUpdater::fail(UpdateError::Kind kind, const QString& description) {
    // Scheduled checks fail quietly; once the user has asked for an update, they are told.
    const bool tell = userInitiated_ || (stage_ != Stage::checking && stage_ != Stage::idle);
    // Ending the session sets the stage to idle, so `tell` has to be worked out before this and
    // the driver called after it.
    endSession();
    if (tell) driver_.showUpdaterError(UpdateError{kind, description}, [] {});
}

// Can be called at any stage, and more than once. It does not notify the driver; callers do that
// where it is needed. The session number stays, but isCurrent() is false as soon as the stage is
// idle.
void SoftwareUpdater::endSession() {
    stage_ = Stage::idle;
    // tar stops and its folder goes.
    unpacking_.reset();
    if (request_) {
        net::HttpFetch* request = request_;
        // Emptied before abort(), with the stage already idle, so a result reported during the
        // abort would be dropped by the guards in the handlers.
        request_ = nullptr;
        // Its connection closes now; nothing it read is kept.
        request->abort();
        request->deleteLater();
    }
    if (download_) {
        download_->close();
        download_->remove();
        download_.reset();
    }
    if (!staged_.isEmpty()) {
        QDir(staged_).removeRecursively();
        staged_.clear();
    }
    // Callers that still need something from the item must copy it before ending the session.
    item_.reset();
}

// The address comes from the feed, so it must pass the validator before it is handed to the
// desktop; a refused one opens nothing and returns false.
bool SoftwareUpdater::openBrowsable(const QUrl& url) {
    if (!UpdateFeedValidator::isBrowsableUrl(url)) return false;
    return config_.openUrl ? config_.openUrl(url) : QDesktopServices::openUrl(url);
}

}  // namespace lumograph::updates
