#pragma once

#include "updates/framework/portable_install.h"
#include "updates/framework/update_engine.h"
#include "updates/framework/update_feed.h"
#include "updates/framework/user_driver.h"

#include <QByteArray>
#include <QDateTime>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace lumograph::net {
class HttpFetch;
}  // namespace lumograph::net

namespace lumograph::updates {

// Our software updater. It reads the update feed (a build setting, overridable by the
// setting "updates/feedURL"; https only, plain http only to this computer), checks about
// once a day on its own when the user allowed it (asked from the second launch on, and
// only while there is a feed; the time of the last check kept in the settings), remembers
// a skipped version, and tells the user everything through its user driver.
//
// When the running copy is a portable install the user can write, an update is
// downloaded into the cache folder with progress, checked for its length and its Ed25519
// signature against the program's public key, unpacked, and put in the install's place
// in one step; the report is saved, the new copy started and this one quits. Otherwise
// every update is information-only and installing it opens its download page.
//
// One update session runs at a time. A found update waiting for an answer never blocks a
// later check: the next check ends that session (the driver is told to dismiss it) and
// the old answer, if it ever comes, does nothing.
//
// The feed's request and the download each end within a deadline of their own, whatever
// the server sends (the feed as a failed check, the download as a failed download), and
// each closes its connection and frees what it read as soon as it ends.
//
// Threading: main thread only; checking the signature and unpacking run on the global
// thread pool, their results handed back to the main thread.
class SoftwareUpdater final : public QObject, public UpdateEngine {
    Q_OBJECT

public:
    struct Config {
        QString appName;
        QString currentVersion;
        // Unset: the build setting.
        std::optional<QString> defaultFeedUrl;
        // Unset: the key compiled into the program.
        std::optional<QByteArray> publicKey;
        // Unset: the application's QSettings.
        std::optional<QString> settingsFile;
        // Unset: QCoreApplication::applicationFilePath().
        std::optional<QString> programPath;
        // Unset: defaultCacheFolder().
        std::optional<QString> cacheFolder;
        int checkIntervalSeconds = 24 * 60 * 60;
        // Called before the install is replaced; false stops the install.
        std::function<bool()> saveBeforeInstall;
        // Starts the given program; unset: a detached process.
        std::function<bool(const QString&)> launch;
        // Quits the application; unset: QCoreApplication::quit().
        std::function<void()> quit;
        // Opens an https address in the browser; unset: QDesktopServices.
        std::function<bool(const QUrl&)> openUrl;
        // The feed's request ends after this in all, connecting and redirects included.
        std::chrono::milliseconds feedTimeout{30000};
        // The download ends after this in all, plus a second for every `downloadPace`
        // bytes it announced: a large update is given the time a slow line needs.
        std::chrono::milliseconds downloadTimeout{60000};
        std::int64_t downloadPace = 128 * 1024;
    };

    static inline const QString feedUrlKey = QStringLiteral("updates/feedURL");
    static inline const QString lastCheckKey = QStringLiteral("updates/lastCheckTime");
    static inline const QString skippedVersionKey = QStringLiteral("updates/skippedVersion");
    static inline const QString automaticChecksKey = QStringLiteral("updates/automaticChecks");
    // Set at the first start; the question about automatic checks waits until it is.
    static inline const QString launchedBeforeKey = QStringLiteral("updates/launchedBefore");

    SoftwareUpdater(UserDriver& driver, Config config, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    bool start(QString& errorDescription) override;
    void checkForUpdates() override;
    std::optional<QUrl> feedUrl() const override;

    // "Updates" in the application's folder of the user's cache folder, the folder named
    // after the desktop-file id (else the application name).
    static QString defaultCacheFolder();

    // A scheduled check, as the daily timer runs it.
    void checkInBackground();

    // Whether found updates can be installed here (a portable install and a public key).
    bool canInstall() const;
    std::optional<QDateTime> lastCheckTime() const;
    std::optional<QString> skippedVersion() const;
    bool sessionInProgress() const { return stage_ != Stage::idle; }

private:
    enum class Stage { idle, checking, awaitingAnswer, downloading, verifying, unpacking, awaitingInstall, installing };
    struct Unpacked {
        std::optional<QString> staged;
        QString error;
    };

    void beginCheck(bool userInitiated);
    void feedArrived(quint64 session, int status, bool failed, const QByteArray& bytes);
    void found(const UpdateItem& item);
    void answer(quint64 session, UpdateChoice choice);
    void startDownload();
    void downloadFinished(quint64 session, int status, bool failed);
    void verified(quint64 session, bool valid);
    void unpacked(quint64 session, const Unpacked& result);
    void readyToInstall(quint64 session, UpdateChoice choice);
    // Runs `work` on the global thread pool and `done` with its result on this object's
    // thread; `done` is dropped when this object is gone.
    template <class T, class Work, class Done>
    void onWorker(Work work, Done done) {
        auto* watcher = new QFutureWatcher<T>(this);
        connect(watcher, &QFutureWatcher<T>::finished, this, [watcher, done] {
            watcher->deleteLater();
            done(watcher->result());
        });
        watcher->setFuture(QtConcurrent::run(std::move(work)));
    }
    void install();
    void fail(UpdateError::Kind kind, const QString& description);
    void endSession();
    void scheduleNextCheck();
    bool isCurrent(quint64 session) const { return session == session_ && stage_ != Stage::idle; }
    QString cacheFolder() const;
    // The address of the "updates/feedURL" setting when it is set but not one we fetch.
    std::optional<QString> refusedFeedAddress() const;
    QString refusedFeedSentence(const QString& address) const;
    bool openBrowsable(const QUrl& url);

    UserDriver& driver_;
    Config config_;
    std::unique_ptr<QSettings> settings_;
    QTimer timer_;
    std::optional<PortableInstall> install_;
    std::optional<QByteArray> publicKey_;
    bool started_ = false;

    Stage stage_ = Stage::idle;
    quint64 session_ = 0;
    bool userInitiated_ = false;
    std::optional<UpdateItem> item_;
    // The request of the feed or of the download, while it runs.
    QPointer<net::HttpFetch> request_;
    std::unique_ptr<QFile> download_;
    // The unpacking of the download, while it runs.
    std::unique_ptr<QObject> unpacking_;
    qint64 received_ = 0;
    QString staged_;
};

}  // namespace lumograph::updates
