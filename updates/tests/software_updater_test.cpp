#include "updates/framework/software_updater.h"

#include "updates/framework/update_signature.h"

#include "qt/endless_http_server.h"
#include "qt/heap_peak.h"
#include "qt/open_sockets.h"
#include "qt/qt_test_support.h"
#include "recording_user_driver.h"
#include "test_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#ifdef LUMOGRAPH_WITH_SIDELIST
#include "sidelist/loader/more_apps_loader.h"
#endif

namespace lumograph::updates {
namespace {

using lumograph::testing::RecordingUserDriver;
using lumograph::testing::TestHttpServer;
using lumograph::testing::waitUntil;
using nlohmann::json;

bool writeFile(const QString& path, const QByteArray& data, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(data);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
    return true;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A portable install of version 1.0 in a scratch folder, a signed 2.0 release archive
// served from 127.0.0.1, and an updater wired to both.
class SoftwareUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        keys = *UpdateSignature::makeKeyPair();
        root = scratch.filePath("Lumograph");
        ASSERT_TRUE(writeFile(root + "/" + PortableInstall::markerName, ""));
        ASSERT_TRUE(writeFile(root + "/bin/lumograph", "#!/bin/sh\necho 1.0\n", true));

        const QString release = scratch.filePath("release");
        ASSERT_TRUE(writeFile(release + "/" + PortableInstall::markerName, ""));
        ASSERT_TRUE(writeFile(release + "/bin/lumograph", "#!/bin/sh\necho 2.0\n", true));
        const QString archivePath = scratch.filePath("lumograph-2.0.tar.gz");
        ASSERT_EQ(QProcess::execute("tar", {"-czf", archivePath, "-C", release, "."}), 0);
        archive = readFile(archivePath);
        QDir(release).removeRecursively();
        QFile::remove(archivePath);

        server.set("/lumograph-2.0.tar.gz", {200, archive});
        serveFeed(feedItem("2.0", UpdateSignature::sign(archive, keys.secretKey)));
        settings().setValue(SoftwareUpdater::automaticChecksKey, false);
    }

    json feedItem(const char* version, const QByteArray& signature) {
        return {{"version", version},
                {"displayVersion", version},
                {"releaseNotes", {{"format", "plain"}, {"text", "Faster export."}}},
                {"downloadPage", "https://example.org/download"},
                {"download",
                 {{"url", server.url("/lumograph-2.0.tar.gz").toString().toStdString()},
                  {"length", archive.size()},
                  {"signature", signature.toBase64().toStdString()}}}};
    }
    void serveFeed(const json& item) {
        const std::string text = json{{"schema", 1}, {"items", {item}}}.dump();
        server.set("/feed.json", {200, QByteArray(text.data(), static_cast<qsizetype>(text.size()))});
    }

    QSettings settings() { return QSettings(scratch.filePath("settings.ini"), QSettings::IniFormat); }

    SoftwareUpdater::Config config() {
        SoftwareUpdater::Config config;
        config.appName = "Lumograph";
        config.currentVersion = "1.0";
        config.defaultFeedUrl = server.url("/feed.json").toString();
        config.publicKey = keys.publicKey;
        config.settingsFile = scratch.filePath("settings.ini");
        config.programPath = root + "/bin/lumograph";
        config.cacheFolder = scratch.filePath("cache");
        config.launch = [this](const QString& program) {
            launched << program;
            return true;
        };
        config.quit = [this] { ++quits; };
        config.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        return config;
    }

    int requestsFor(const QString& path) const {
        int count = 0;
        for (const auto& request : server.requests()) count += request.path == path;
        return count;
    }

    // Folders beside the install other than the install itself (left-over staging).
    QStringList strays() const {
        QStringList names = QDir(scratch.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll("Lumograph");
        names.removeAll("cache");
        return names;
    }

    QTemporaryDir scratch;
    UpdateSignature::KeyPair keys;
    QString root;
    QByteArray archive;
    TestHttpServer server;
    RecordingUserDriver driver;
    QStringList launched;
    QList<QUrl> opened;
    int quits = 0;
};

// A check the user asked for shows the check, then the newest item with the user's flag.
TEST_F(SoftwareUpdaterTest, UserCheckFindsNewerRelease) {
    SoftwareUpdater updater(driver, config());
    QString error;
    ASSERT_TRUE(updater.start(error)) << error.toStdString();
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.contains("found"); }));
    EXPECT_EQ(driver.calls, QStringList({"userCheck", "found"}));
    EXPECT_EQ(driver.items[0].displayVersion, "2.0");
    EXPECT_FALSE(driver.items[0].isInformationOnly);
    EXPECT_TRUE(driver.states[0].userInitiated);
    EXPECT_TRUE(updater.lastCheckTime().has_value());
}

// Nothing newer: the user is told; a scheduled check says nothing.
TEST_F(SoftwareUpdaterTest, NothingNewer) {
    serveFeed(feedItem("1.0.0", QByteArray(64, 'x')));
    SoftwareUpdater updater(driver, config());
    QString error;
    ASSERT_TRUE(updater.start(error));
    updater.checkInBackground();
    ASSERT_TRUE(waitUntil([&] { return !updater.sessionInProgress(); }));
    EXPECT_TRUE(driver.calls.isEmpty());
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.contains("notFound"); }));
    EXPECT_EQ(driver.errors[0].kind, UpdateError::Kind::noUpdate);
}

// A skipped version is remembered: scheduled checks stay quiet about it, the user's own
// check still shows it.
TEST_F(SoftwareUpdaterTest, SkippedVersionIsRemembered) {
    driver.answerFound = UpdateChoice::skip;
    SoftwareUpdater updater(driver, config());
    QString error;
    ASSERT_TRUE(updater.start(error));
    updater.checkInBackground();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.count("found") == 1 && !updater.sessionInProgress(); }));
    EXPECT_EQ(updater.skippedVersion(), QString("2.0"));
    updater.checkInBackground();
    ASSERT_TRUE(waitUntil([&] { return requestsFor("/feed.json") == 2 && !updater.sessionInProgress(); }));
    EXPECT_EQ(driver.calls.count("found"), 1);
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.count("found") == 2; }));
}

// A found update nobody answers does not block the next check: the old session is
// dismissed, the check runs, and the stale answer does nothing.
TEST_F(SoftwareUpdaterTest, UnansweredUpdateDoesNotBlockTheNextCheck) {
    SoftwareUpdater updater(driver, config());
    QString error;
    ASSERT_TRUE(updater.start(error));
    updater.checkInBackground();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.contains("found"); }));
    const UpdateReply stale = driver.foundReply;
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.count("found") == 2; }));
    EXPECT_EQ(driver.calls, QStringList({"found", "dismiss", "userCheck", "found"}));
    stale(UpdateChoice::install);
    stale(UpdateChoice::skip);
    lumograph::testing::spin(50);
    EXPECT_EQ(requestsFor("/lumograph-2.0.tar.gz"), 0);
    EXPECT_FALSE(updater.skippedVersion().has_value());
}

// Install: download with progress, check, unpack, replace the portable install, start
// the new copy and quit on acknowledgement.
TEST_F(SoftwareUpdaterTest, InstallsIntoPortableFolder) {
    bool saved = false;
    SoftwareUpdater::Config withSave = config();
    withSave.saveBeforeInstall = [&] {
        saved = true;
        return true;
    };
    driver.answerFound = UpdateChoice::install;
    driver.answerInstall = UpdateChoice::install;
    SoftwareUpdater updater(driver, withSave);
    QString error;
    ASSERT_TRUE(updater.start(error));
    ASSERT_TRUE(updater.canInstall());
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return driver.calls.contains("installed+relaunched") || driver.calls.contains("error"); }));
    EXPECT_EQ(driver.calls, QStringList({"userCheck", "found", "download", "expected", "extracting", "ready",
                                         "installing", "installed+relaunched"}));
    EXPECT_EQ(driver.received, archive.size());
    EXPECT_EQ(driver.extraction.back(), 1.0);
    EXPECT_TRUE(saved);
    EXPECT_EQ(readFile(root + "/bin/lumograph"), "#!/bin/sh\necho 2.0\n");
    EXPECT_EQ(launched, QStringList({QFileInfo(root + "/bin/lumograph").absoluteFilePath()}));
    EXPECT_EQ(strays(), QStringList());
    EXPECT_TRUE(QDir(scratch.filePath("cache")).isEmpty());
    EXPECT_EQ(quits, 0);
    driver.acknowledge();
    driver.acknowledge();
    EXPECT_EQ(quits, 1);
}

// A download signed with another key, or cut short, is refused and the install is untouched.
TEST_F(SoftwareUpdaterTest, RefusesBadDownloadsAndLeavesInstallUntouched) {
    const auto stranger = UpdateSignature::makeKeyPair();
    struct Row { const char* what; QByteArray served; QByteArray signature; };
    const Row rows[] = {
        {"foreign signature", archive, UpdateSignature::sign(archive, stranger->secretKey)},
        {"changed byte", QByteArray(archive).replace(archive.size() / 2, 1, "\x01"),
         UpdateSignature::sign(archive, keys.secretKey)},
        {"short", archive.left(archive.size() - 10), UpdateSignature::sign(archive, keys.secretKey)},
        {"long", archive + QByteArray(10, 'x'), UpdateSignature::sign(archive, keys.secretKey)},
    };
    for (const Row& row : rows) {
        RecordingUserDriver recording;
        recording.answerFound = UpdateChoice::install;
        recording.answerInstall = UpdateChoice::install;
        server.set("/lumograph-2.0.tar.gz", {200, row.served});
        serveFeed(feedItem("2.0", row.signature));
        SoftwareUpdater updater(recording, config());
        QString error;
        ASSERT_TRUE(updater.start(error));
        updater.checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return recording.calls.contains("error"); })) << row.what;
        EXPECT_FALSE(recording.calls.contains("extracting")) << row.what;
        EXPECT_EQ(recording.errors.back().kind, UpdateError::Kind::badDownload) << row.what;
        EXPECT_EQ(readFile(root + "/bin/lumograph"), "#!/bin/sh\necho 1.0\n") << row.what;
        EXPECT_EQ(strays(), QStringList()) << row.what;
        EXPECT_TRUE(QDir(scratch.filePath("cache")).isEmpty()) << row.what;
        EXPECT_TRUE(launched.isEmpty());
    }
}

// Outside a portable install every item is information-only, and installing opens the
// download page instead of downloading.
TEST_F(SoftwareUpdaterTest, SystemInstallOpensTheDownloadPage) {
    ASSERT_TRUE(writeFile(scratch.filePath("usr/bin/lumograph"), "", true));
    SoftwareUpdater::Config system = config();
    system.programPath = scratch.filePath("usr/bin/lumograph");
    driver.answerFound = UpdateChoice::install;
    SoftwareUpdater updater(driver, system);
    QString error;
    ASSERT_TRUE(updater.start(error));
    EXPECT_FALSE(updater.canInstall());
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_TRUE(driver.items[0].isInformationOnly);
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://example.org/download")}));
    EXPECT_EQ(requestsFor("/lumograph-2.0.tar.gz"), 0);
}

// Feed failures reach the user only from a check they asked for.
TEST_F(SoftwareUpdaterTest, FeedFailures) {
    struct Row { const char* what; TestHttpServer::Response response; UpdateError::Kind kind; };
    const Row rows[] = {
        {"server error", {500, "oops"}, UpdateError::Kind::network},
        {"not json", {200, "<html>"}, UpdateError::Kind::invalidFeed},
        {"oversized", {200, QByteArray(UpdateFeedValidator::maxBytes + 1, ' ')}, UpdateError::Kind::network},
    };
    for (const Row& row : rows) {
        server.set("/feed.json", row.response);
        RecordingUserDriver recording;
        SoftwareUpdater updater(recording, config());
        QString error;
        ASSERT_TRUE(updater.start(error));
        updater.checkInBackground();
        ASSERT_TRUE(waitUntil([&] { return !updater.sessionInProgress(); })) << row.what;
        EXPECT_TRUE(recording.calls.isEmpty()) << row.what;
        updater.checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return recording.calls.contains("error"); })) << row.what;
        EXPECT_EQ(recording.errors.back().kind, row.kind) << row.what;
    }
}

// A feed or a download that never ends, fast or a byte at a time, in its head or its
// body, ends within its deadline with its failure (a download longer than announced as a
// bad download, anything else as a network failure), costs no more memory than its cap
// and a fixed margin meanwhile (a download goes to disk as it comes, so only the margin),
// gives back what it held and leaves no connection open.
TEST_F(SoftwareUpdaterTest, EndlessRepliesEndInTime) {
    using Mode = lumograph::testing::EndlessHttpServer::Mode;
    const qint64 announced = 8 << 20;
    struct Row { const char* what; Mode mode; bool download; qint64 held; UpdateError::Kind kind; };
    const qint64 feedCap = UpdateFeedValidator::maxBytes;
    const Row rows[] = {
        {"endless feed", Mode::endlessBody, false, feedCap, UpdateError::Kind::network},
        {"endless feed head", Mode::endlessHeaders, false, feedCap, UpdateError::Kind::network},
        {"trickled feed", Mode::trickledBody, false, feedCap, UpdateError::Kind::network},
        {"trickled feed head", Mode::trickledHeaders, false, feedCap, UpdateError::Kind::network},
        {"endless download", Mode::endlessBody, true, 0, UpdateError::Kind::badDownload},
        {"endless download head", Mode::endlessHeaders, true, 0, UpdateError::Kind::network},
        {"trickled download", Mode::trickledBody, true, 0, UpdateError::Kind::network},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        lumograph::testing::EndlessHttpServer endless(row.mode, std::chrono::seconds(30), std::chrono::milliseconds(100));
        ASSERT_TRUE(endless.isListening());
        json item = feedItem("2.0", UpdateSignature::sign(archive, keys.secretKey));
        item["download"]["url"] = endless.url("/lumograph-2.0.tar.gz").toString().toStdString();
        item["download"]["length"] = announced;
        serveFeed(item);
        RecordingUserDriver recording;
        recording.answerFound = UpdateChoice::install;
        SoftwareUpdater::Config endlessConfig = config();
        endlessConfig.defaultFeedUrl = (row.download ? server.url("/feed.json") : endless.url("/feed.json")).toString();
        endlessConfig.feedTimeout = std::chrono::milliseconds(1000);
        endlessConfig.downloadTimeout = std::chrono::milliseconds(1000);
        endlessConfig.downloadPace = announced;
        SoftwareUpdater updater(recording, endlessConfig);
        QString error;
        ASSERT_TRUE(updater.start(error));
        const int sockets = lumograph::testing::openSockets();
        const std::int64_t before = lumograph::testing::heapBytes();
        lumograph::testing::HeapPeak heap;
        QElapsedTimer clock;
        clock.start();
        updater.checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return recording.calls.contains("error"); }, 10000));
        EXPECT_LT(clock.elapsed(), row.download ? 4500 : 3000);
        EXPECT_EQ(recording.calls.front(), "userCheck");
        EXPECT_FALSE(updater.sessionInProgress());
        EXPECT_EQ(endless.answered(), 1);
        EXPECT_LT(heap.peakGrowth(), row.held + lumograph::testing::replyMargin);
        EXPECT_EQ(recording.errors.back().kind, row.kind);
        EXPECT_LE(recording.received, announced);
        EXPECT_TRUE(QDir(scratch.filePath("cache")).isEmpty());
        EXPECT_TRUE(waitUntil([&] { return endless.open() == 0 && lumograph::testing::openSockets() <= sockets; }, 3000));
        EXPECT_LT(lumograph::testing::heapBytes() - before, 1 << 20);
    }
}

// A large download is given time in proportion to its announced length: a slow line
// that keeps coming is not cut off at the base deadline.
TEST_F(SoftwareUpdaterTest, DownloadDeadlineGrowsWithItsLength) {
    lumograph::testing::EndlessHttpServer trickle(lumograph::testing::EndlessHttpServer::Mode::trickledBody,
                                                  std::chrono::seconds(30), std::chrono::milliseconds(50));
    json item = feedItem("2.0", UpdateSignature::sign(archive, keys.secretKey));
    item["download"]["url"] = trickle.url("/lumograph-2.0.tar.gz").toString().toStdString();
    item["download"]["length"] = 65536;
    serveFeed(item);
    RecordingUserDriver recording;
    recording.answerFound = UpdateChoice::install;
    SoftwareUpdater::Config slow = config();
    // Long enough that a stall of the loaded test machine is no idle timeout.
    slow.downloadTimeout = std::chrono::milliseconds(1500);
    slow.downloadPace = 65536;  // one more second for the 64 KiB announced
    SoftwareUpdater updater(recording, slow);
    QString error;
    ASSERT_TRUE(updater.start(error));
    QElapsedTimer clock;
    clock.start();
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return recording.calls.contains("error"); }, 10000));
    EXPECT_GE(clock.elapsed(), 2400);
    EXPECT_LT(clock.elapsed(), 4500);
    EXPECT_EQ(recording.errors.back().kind, UpdateError::Kind::network);
}

// The feed address: a setting overrides the build's; only https, or http to this
// computer; a bad override stops the start; none configured reports it to the user.
TEST_F(SoftwareUpdaterTest, FeedAddress) {
    {
        SoftwareUpdater::Config none = config();
        none.defaultFeedUrl = "";
        SoftwareUpdater updater(driver, none);
        EXPECT_EQ(updater.feedUrl(), std::nullopt);
        QString error;
        ASSERT_TRUE(updater.start(error));
        updater.checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return driver.calls.contains("error"); }));
        EXPECT_EQ(driver.errors.back().kind, UpdateError::Kind::noFeed);
    }
    settings().setValue(SoftwareUpdater::feedUrlKey, "https://updates.example.org/feed.json");
    {
        SoftwareUpdater updater(driver, config());
        EXPECT_EQ(updater.feedUrl(), QUrl("https://updates.example.org/feed.json"));
    }
    settings().setValue(SoftwareUpdater::feedUrlKey, "http://updates.example.org/feed.json");
    {
        SoftwareUpdater updater(driver, config());
        EXPECT_EQ(updater.feedUrl(), std::nullopt);
        QString error;
        EXPECT_FALSE(updater.start(error));
        EXPECT_FALSE(error.isEmpty());
        // The user's check says the address set is refused, not that none is set.
        updater.checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return driver.errors.size() == 2; }));
        EXPECT_EQ(driver.errors.back().kind, UpdateError::Kind::refusedFeed);
        EXPECT_TRUE(driver.errors.back().description.contains("“http://updates.example.org/feed.json”"));
        EXPECT_TRUE(driver.errors.back().description.contains("https"));
        EXPECT_EQ(driver.errors.back().description, error);
    }
}

// The updater's downloads go in the same application cache folder as the other-apps
// list's files: named after the desktop-file id, not a second spelling of the name.
TEST(SoftwareUpdaterCacheTest, DefaultCacheFolderIsTheApplications) {
    const QString desktop = QGuiApplication::desktopFileName();
    const QString name = QCoreApplication::applicationName();
    QGuiApplication::setDesktopFileName("lumograph");
    QCoreApplication::setApplicationName("Lumograph");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    EXPECT_EQ(SoftwareUpdater::defaultCacheFolder(), cache + "/lumograph/Updates");
#ifdef LUMOGRAPH_WITH_SIDELIST
    EXPECT_EQ(QFileInfo(SoftwareUpdater::defaultCacheFolder()).path(),
              QFileInfo(sidelist::MoreAppsLoader::defaultCacheDirectory()).path());
#endif
    QGuiApplication::setDesktopFileName(desktop);
    QCoreApplication::setApplicationName(name);
}

// The question about checking on its own is not asked at the first launch; the second
// asks it, and the answer is kept.
TEST_F(SoftwareUpdaterTest, AsksPermissionAtTheSecondLaunchOnce) {
    settings().remove(SoftwareUpdater::automaticChecksKey);
    const auto launch = [&](RecordingUserDriver& recording) {
        SoftwareUpdater updater(recording, config());
        QString error;
        EXPECT_TRUE(updater.start(error));
        lumograph::testing::spin(20);
        if (recording.calls.contains("permission")) recording.permissionReply(UpdatePermissionResponse{true});
    };
    RecordingUserDriver first, second, third;
    launch(first);
    EXPECT_FALSE(first.calls.contains("permission"));
    EXPECT_FALSE(settings().contains(SoftwareUpdater::automaticChecksKey));
    launch(second);
    EXPECT_EQ(second.calls, QStringList({"permission"}));
    EXPECT_TRUE(settings().value(SoftwareUpdater::automaticChecksKey).toBool());
    launch(third);
    EXPECT_FALSE(third.calls.contains("permission"));
}

// Without a usable feed, none configured or a refused address, there is no question.
TEST_F(SoftwareUpdaterTest, AsksNoPermissionWithoutAUsableFeed) {
    settings().remove(SoftwareUpdater::automaticChecksKey);
    settings().setValue(SoftwareUpdater::launchedBeforeKey, true);
    {
        SoftwareUpdater::Config none = config();
        none.defaultFeedUrl = "";
        SoftwareUpdater updater(driver, none);
        QString error;
        EXPECT_TRUE(updater.start(error));
        lumograph::testing::spin(20);
    }
    settings().setValue(SoftwareUpdater::feedUrlKey, "http://updates.example.org/feed.json");
    {
        SoftwareUpdater updater(driver, config());
        QString error;
        EXPECT_FALSE(updater.start(error));
        lumograph::testing::spin(20);
    }
    EXPECT_TRUE(driver.calls.isEmpty());
    EXPECT_FALSE(settings().contains(SoftwareUpdater::automaticChecksKey));
}

// Scheduled checks: one is due at start when the last check is a day old, and waits
// when the last check was just now.
TEST_F(SoftwareUpdaterTest, ChecksAboutOnceADay) {
    settings().setValue(SoftwareUpdater::automaticChecksKey, true);
    settings().setValue(SoftwareUpdater::lastCheckKey, QDateTime::currentDateTimeUtc().addSecs(-25 * 3600));
    {
        SoftwareUpdater updater(driver, config());
        QString error;
        ASSERT_TRUE(updater.start(error));
        ASSERT_TRUE(waitUntil([&] { return driver.calls.contains("found"); }));
        EXPECT_FALSE(driver.states[0].userInitiated);
        EXPECT_GT(*updater.lastCheckTime(), QDateTime::currentDateTimeUtc().addSecs(-60));
    }
    const int requests = requestsFor("/feed.json");
    SoftwareUpdater updater(driver, config());
    QString error;
    ASSERT_TRUE(updater.start(error));
    lumograph::testing::spin(50);
    EXPECT_EQ(requestsFor("/feed.json"), requests);
}

// A portable install is found from the program in its folder or one below; a program
// outside one is not.
TEST(PortableInstallTest, Detects) {
    QTemporaryDir scratch;
    const QString root = scratch.filePath("Portable");
    ASSERT_TRUE(writeFile(root + "/" + PortableInstall::markerName, ""));
    ASSERT_TRUE(writeFile(root + "/lumograph", "", true));
    ASSERT_TRUE(writeFile(root + "/bin/lumograph", "", true));
    ASSERT_TRUE(writeFile(root + "/lib/deep/lumograph", "", true));
    ASSERT_TRUE(writeFile(scratch.filePath("elsewhere/lumograph"), "", true));
    const QString canonical = QFileInfo(root).canonicalFilePath();
    EXPECT_EQ(PortableInstall::detect(root + "/lumograph"), (PortableInstall{canonical, "lumograph"}));
    EXPECT_EQ(PortableInstall::detect(root + "/bin/lumograph"), (PortableInstall{canonical, "bin/lumograph"}));
    EXPECT_EQ(PortableInstall::detect(root + "/lib/deep/lumograph"), std::nullopt);
    EXPECT_EQ(PortableInstall::detect(scratch.filePath("elsewhere/lumograph")), std::nullopt);
    EXPECT_EQ(PortableInstall::detect(scratch.filePath("missing")), std::nullopt);
}

// What an unpacking brings, waited for here.
std::optional<QString> unpackNow(const PortableInstall& install, const QString& archive, QString& error) {
    std::optional<std::optional<QString>> result;
    const auto unpacking = install.unpack(archive, [&](std::optional<QString> staged, QString why) {
        result = std::move(staged);
        error = std::move(why);
    });
    EXPECT_TRUE(lumograph::testing::waitUntil([&] { return result.has_value(); }, 30000));
    return result.value_or(std::nullopt);
}

// A portable install at `root` with an "old" program in bin/.
std::optional<PortableInstall> makeOldInstall(const QString& root) {
    if (!writeFile(root + "/" + PortableInstall::markerName, "") || !writeFile(root + "/bin/lumograph", "old", true))
        return std::nullopt;
    return PortableInstall::detect(root + "/bin/lumograph");
}

// An archive without the program or the marker is refused before anything is replaced.
TEST(PortableInstallTest, RefusesArchivesOfAnotherLayout) {
    QTemporaryDir scratch;
    const QString root = scratch.filePath("Portable");
    const auto install = makeOldInstall(root);
    ASSERT_TRUE(install.has_value());
    ASSERT_TRUE(writeFile(scratch.filePath("other/bin/lumograph"), "new", true));
    const QString archive = scratch.filePath("other.tar");
    ASSERT_EQ(QProcess::execute("tar", {"-cf", archive, "-C", scratch.filePath("other"), "."}), 0);
    QString error;
    EXPECT_EQ(unpackNow(*install, archive, error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(unpackNow(*install, scratch.filePath("missing.tar"), error), std::nullopt);
    EXPECT_EQ(readFile(root + "/bin/lumograph"), "old");
    QStringList folders = QDir(scratch.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    folders.sort();
    EXPECT_EQ(folders, QStringList({"Portable", "other"}));  // no staging folder left
}

// tar takes signals as any program does, though its caller holds some blocked (Lumograph
// holds its quit signals for its main thread): a blocked signal stays blocked in a child
// and across exec. The tar here is a bash script that reports the signals it started with
// blocked (bash keeps the mask it is given; dash clears it).
TEST(PortableInstallTest, TarStartsWithNoSignalBlocked) {
    QTemporaryDir scratch;
    const auto install = makeOldInstall(scratch.filePath("Portable"));
    ASSERT_TRUE(install.has_value());
    const QString report = scratch.filePath("mask");
    ASSERT_TRUE(writeFile(scratch.filePath("bin/tar"),
                          "#!/bin/bash\n"
                          "while IFS= read -r line; do\n"
                          "  [[ $line == SigBlk:* ]] && printf '%s\\n' \"$line\" > '" + report.toUtf8() + "'\n"
                          "done < /proc/self/status\n"
                          "exit 1\n",
                          true));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(scratch.filePath("bin")));
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quitSignals, signal);
    sigset_t held;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &quitSignals, &held), 0);
    QString error;
    EXPECT_EQ(unpackNow(*install, scratch.filePath("release.tar"), error), std::nullopt);
    ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
    qputenv("PATH", path);

    const QByteArray line = readFile(report);
    ASSERT_TRUE(line.startsWith("SigBlk:")) << line.toStdString();
    EXPECT_EQ(line.mid(7).trimmed().toULongLong(nullptr, 16), 0u) << line.toStdString();
}

// The new copy keeps the install folder's permissions, whatever the staging folder or the
// archive's top entry had: a shared install stays shared, a private one private.
TEST(PortableInstallTest, ReplacingKeepsTheInstallFoldersPermissions) {
    for (const mode_t mode : {mode_t(0755), mode_t(0750), mode_t(0700)}) {
        QTemporaryDir scratch;
        const QString root = scratch.filePath("Portable");
        ASSERT_TRUE(writeFile(root + "/" + PortableInstall::markerName, ""));
        ASSERT_TRUE(writeFile(root + "/bin/lumograph", "old", true));
        ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), mode), 0);
        const QString release = scratch.filePath("release");
        ASSERT_TRUE(writeFile(release + "/" + PortableInstall::markerName, ""));
        ASSERT_TRUE(writeFile(release + "/bin/lumograph", "new", true));
        ASSERT_EQ(::chmod(QFile::encodeName(release).constData(), 0711), 0);
        const QString archive = scratch.filePath("release.tar");
        ASSERT_EQ(QProcess::execute("tar", {"-cf", archive, "-C", release, "."}), 0);

        const auto install = PortableInstall::detect(root + "/bin/lumograph");
        ASSERT_TRUE(install.has_value());
        QString error;
        const auto staged = unpackNow(*install, archive, error);
        ASSERT_TRUE(staged.has_value()) << error.toStdString();
        ASSERT_TRUE(install->replace(*staged, error)) << error.toStdString();
        EXPECT_EQ(readFile(root + "/bin/lumograph"), "new");
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(root).constData(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << mode;
    }
}

}  // namespace
}  // namespace lumograph::updates
