#include "updates/update_banner_controller.h"

#include "updates/banner/update_banner.h"
#include "updates/framework/fake_update_engine.h"

#include "fake_banner_services.h"
#include "qt/qt_test_support.h"
#include "recording_user_driver.h"
#include "test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumograph {
namespace {

using updates::FakeUpdateEngine;
using updates::UpdateChoice;
using updates::UpdateItem;
using updates::UpdateStage;
using updates::UserUpdateState;

UpdateItem ordinaryItem() {
    UpdateItem item;
    item.version = "2.0";
    item.displayVersion = "2.0";
    item.releaseNotes = "<p>Faster export</p>";
    item.releaseNotesFormat = "html";
    item.fullReleaseNotesUrl = QUrl("https://example.org/notes");
    return item;
}

const UserUpdateState scheduled{false, UpdateStage::notDownloaded};

// The controller over a fake engine and a recording standard driver, with the bar's
// services recorded and the window test and centring scripted.
class UpdateBannerUserDriverTest : public ::testing::Test {
protected:
    void make(bool hasWindow = true, bool realWindows = false) {
        UpdateBannerController::Hooks hooks;
        hooks.makeStandardDriver = [] { return std::make_unique<testing::RecordingUserDriver>(); };
        hooks.makeEngine = [this](updates::UserDriver& driver) {
            auto engine = std::make_unique<FakeUpdateEngine>(driver);
            this->engine = engine.get();
            return engine;
        };
        if (!realWindows) hooks.driverEnvironment.hasTargetWindow = [&hasWindow = window] { return hasWindow; };
        hooks.driverEnvironment.centerUpdaterWindows = [this](const QRect& frame) { centred.push_back(frame); };
        hooks.driverEnvironment.currentVersion = [] { return QStringLiteral("1.4"); };
        window = hasWindow;
        controller = std::make_unique<UpdateBannerController>(true, banner, hooks);
        standard = static_cast<testing::RecordingUserDriver*>(&controller->userDriver().standard());
    }

    testing::FakeDockBadge badge;
    testing::FakeAnnouncer announcer;
    UpdateBanner banner{badge, announcer};
    std::unique_ptr<UpdateBannerController> controller;
    FakeUpdateEngine* engine = nullptr;
    testing::RecordingUserDriver* standard = nullptr;
    std::vector<QRect> centred;
    bool window = true;
};

// Only an ordinary update from a scheduled check, with the bar enabled and a window for
// it, goes to the bar; everything else to the standard window, badged unless the user
// asked.
TEST_F(UpdateBannerUserDriverTest, RoutesFoundUpdates) {
    struct Row { const char* what; bool user; bool critical; bool info; bool enabled; bool hasWindow; bool toBar; };
    const Row rows[] = {
        {"scheduled ordinary", false, false, false, true, true, true},
        {"user-initiated", true, false, false, true, true, false},
        {"critical", false, true, false, true, true, false},
        {"information-only", false, false, true, true, true, false},
        {"banner disabled", false, false, false, false, true, false},
        {"no window", false, false, false, true, false, false},
    };
    for (const Row& row : rows) {
        badge.badge.reset();
        make(row.hasWindow);
        banner.setEnabled(row.enabled);
        UpdateItem item = ordinaryItem();
        item.isCritical = row.critical;
        item.isInformationOnly = row.info;
        engine->sendUpdateFound(item, {row.user, UpdateStage::notDownloaded});
        EXPECT_EQ(banner.offer().has_value(), row.toBar) << row.what;
        EXPECT_EQ(controller->userDriver().isHolding(), row.toBar) << row.what;
        EXPECT_EQ(standard->calls.contains("found"), !row.toBar) << row.what;
        EXPECT_EQ(badge.badge, row.user ? std::nullopt : std::optional<QString>("1")) << row.what;
        EXPECT_TRUE(engine->foundReplies.empty()) << row.what;
        if (!row.toBar) {
            standard->foundReply(UpdateChoice::dismiss);  // the standard window answers itself
            EXPECT_EQ(engine->foundReplies, std::vector<UpdateChoice>({UpdateChoice::dismiss})) << row.what;
        }
        banner.finish(UpdateBannerChoice::later);
        banner.setEnabled(true);
    }
}

// Without attaching to windows the window test passes with no window.
TEST_F(UpdateBannerUserDriverTest, NotAttachingNeedsNoWindow) {
    make(false);
    banner.setAttachesToWindows(false);
    engine->sendUpdateFound(ordinaryItem(), scheduled);
    EXPECT_TRUE(banner.offer().has_value());
}

// The offer shows the item as plain text, with the running version and only an https
// notes address.
TEST_F(UpdateBannerUserDriverTest, MakesOffer) {
    make();
    UpdateItem item = ordinaryItem();
    item.releaseNotesUrl = QUrl("http://example.org/plain-http");
    UpdateBanner::Offer offer = controller->userDriver().makeOffer(item, {false, UpdateStage::downloaded});
    EXPECT_EQ(offer.version, "2.0");
    EXPECT_EQ(offer.currentVersion, "1.4");
    EXPECT_EQ(offer.notes, "Faster export");
    EXPECT_EQ(offer.notesURL, QUrl("https://example.org/notes"));
    EXPECT_EQ(offer.stage, UpdateBannerStage::downloaded);
    item.fullReleaseNotesUrl = QUrl("javascript:alert(1)");
    offer = controller->userDriver().makeOffer(item, {false, static_cast<UpdateStage>(7)});
    EXPECT_EQ(offer.notesURL, std::nullopt);
    EXPECT_EQ(offer.stage, UpdateBannerStage::notDownloaded);
    offer = controller->userDriver().makeOffer(item, {false, UpdateStage::installing});
    EXPECT_EQ(offer.stage, UpdateBannerStage::installing);
}

// Every answer in the bar reaches the updater once, as its own choice.
TEST_F(UpdateBannerUserDriverTest, BarAnswersReachTheUpdater) {
    struct Row { UpdateBannerChoice bar; UpdateChoice reply; };
    const Row rows[] = {
        {UpdateBannerChoice::install, UpdateChoice::install},
        {UpdateBannerChoice::later, UpdateChoice::dismiss},
        {UpdateBannerChoice::skip, UpdateChoice::skip},
    };
    for (const Row& row : rows) {
        make();
        engine->sendUpdateFound(ordinaryItem(), scheduled);
        ASSERT_TRUE(banner.offer().has_value());
        banner.finish(row.bar);
        banner.finish(row.bar);  // a second press finds nothing held
        EXPECT_EQ(engine->foundReplies, std::vector<UpdateChoice>({row.reply}));
        EXPECT_FALSE(banner.offer().has_value());
        EXPECT_EQ(badge.badge, std::nullopt);
    }
}

// "Show full window" hands the same request to the standard window, which then answers.
TEST_F(UpdateBannerUserDriverTest, FullWindowTakesTheRequestOver) {
    make();
    engine->sendUpdateFound(ordinaryItem(), scheduled);
    banner.finish(UpdateBannerChoice::showFullWindow);
    EXPECT_EQ(standard->calls, QStringList({"found", "focus"}));
    EXPECT_EQ(standard->items[0], ordinaryItem());
    EXPECT_TRUE(engine->foundReplies.empty());
    standard->foundReply(UpdateChoice::skip);
    EXPECT_EQ(engine->foundReplies, std::vector<UpdateChoice>({UpdateChoice::skip}));
}

// Focus from the updater while the bar is up moves the update to the standard window;
// without a held update it is forwarded.
TEST_F(UpdateBannerUserDriverTest, FocusMovesTheBarToTheStandardWindow) {
    make();
    engine->sendFocus();
    EXPECT_EQ(standard->calls, QStringList({"focus"}));
    engine->sendUpdateFound(ordinaryItem(), scheduled);
    engine->sendFocus();
    EXPECT_FALSE(banner.offer().has_value());
    EXPECT_EQ(badge.badge, std::nullopt);
    EXPECT_EQ(standard->calls, QStringList({"focus", "found", "focus"}));
    EXPECT_FALSE(controller->userDriver().isHolding());
}

// A dismissal from the updater takes the bar and the badge down and never answers.
TEST_F(UpdateBannerUserDriverTest, DismissalDropsTheHeldRequest) {
    make();
    engine->sendUpdateFound(ordinaryItem(), scheduled);
    ASSERT_EQ(badge.badge, QString("1"));
    engine->sendDismiss();
    EXPECT_FALSE(banner.offer().has_value());
    EXPECT_FALSE(static_cast<bool>(banner.handler()));
    EXPECT_EQ(badge.badge, std::nullopt);
    EXPECT_EQ(standard->calls, QStringList({"dismiss"}));
    banner.finish(UpdateBannerChoice::install);
    EXPECT_TRUE(engine->foundReplies.empty());
}

// A second update found while one is held replaces it; the first is never answered.
TEST_F(UpdateBannerUserDriverTest, SecondFoundUpdateReplacesTheHeldOne) {
    make();
    engine->sendUpdateFound(ordinaryItem(), scheduled);
    UpdateItem newer = ordinaryItem();
    newer.displayVersion = "2.1";
    engine->sendUpdateFound(newer, scheduled);
    EXPECT_EQ(banner.offer()->version, "2.1");
    banner.finish(UpdateBannerChoice::later);
    EXPECT_EQ(engine->foundReplies, std::vector<UpdateChoice>({UpdateChoice::dismiss}));
}

// Every other callback is forwarded as it is, its functions reaching the updater.
TEST_F(UpdateBannerUserDriverTest, ForwardsEveryOtherCallback) {
    make();
    engine->sendPermissionRequest();
    standard->permissionReply({true});
    engine->sendUserInitiatedCheck();
    standard->cancel();
    engine->sendReleaseNotes("notes");
    engine->sendReleaseNotesFailed();
    engine->sendUpdateNotFound();
    standard->acknowledge();
    engine->sendUpdaterError();
    standard->acknowledge();
    engine->sendDownloadInitiated();
    standard->cancel();
    engine->sendExpectedLength(100);
    engine->sendDataReceived(40);
    engine->sendExtractionStarted();
    engine->sendExtractionProgress(0.5);
    engine->sendReadyToInstall();
    standard->installReply(UpdateChoice::install);
    engine->sendInstalling(false);
    standard->retry();
    engine->sendInstalled(true);
    standard->acknowledge();
    EXPECT_EQ(standard->calls,
              QStringList({"permission", "userCheck", "notes", "notesFailed", "notFound", "error", "download",
                           "expected", "extracting", "ready", "installing", "installed+relaunched"}));
    EXPECT_EQ(standard->received, 40);
    EXPECT_EQ(standard->extraction, std::vector<double>({0.5}));
    ASSERT_EQ(engine->permissionReplies.size(), 1u);
    EXPECT_TRUE(engine->permissionReplies[0].automaticChecks);
    EXPECT_EQ(engine->cancels, 2);
    EXPECT_EQ(engine->acknowledgements, 3);
    EXPECT_EQ(engine->installReplies, std::vector<UpdateChoice>({UpdateChoice::install}));
    EXPECT_EQ(engine->retries, 1);
    EXPECT_TRUE(centred.empty());  // no install from the bar: nothing to centre on
}

// After "Install" in the bar, the download, extraction and ready windows are centred on
// the bar's window; any other answer or a dismissal stops that.
TEST_F(UpdateBannerUserDriverTest, InstallFromTheBarCentresTheUpdaterWindows) {
    QMainWindow main;
    main.resize(900, 600);
    main.show();
    make(true, true);
    engine->sendUpdateFound(ordinaryItem(), scheduled);
    ASSERT_TRUE(banner.offer().has_value());
    banner.finish(UpdateBannerChoice::install);
    ASSERT_TRUE(banner.lastFrame().has_value());
    const QRect frame = *banner.lastFrame();
    EXPECT_EQ(controller->userDriver().installFrame(), frame);
    engine->sendDownloadInitiated();
    engine->sendDataReceived(10);
    engine->sendExtractionStarted();
    engine->sendReadyToInstall();
    EXPECT_EQ(centred, std::vector<QRect>({frame, frame, frame}));
    engine->sendDismiss();
    EXPECT_FALSE(controller->userDriver().installFrame().has_value());
    engine->sendDownloadInitiated();
    EXPECT_EQ(centred.size(), 3u);
}

QStringList warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) warnings << message;
}

// A failed start is logged once and the application runs on.
TEST(UpdateBannerControllerTest, FailedStartIsLoggedOnce) {
    testing::FakeDockBadge badge;
    testing::FakeAnnouncer announcer;
    UpdateBanner banner{badge, announcer};
    UpdateBannerController::Hooks hooks;
    hooks.makeStandardDriver = [] { return std::make_unique<testing::RecordingUserDriver>(); };
    FakeUpdateEngine* engine = nullptr;
    hooks.makeEngine = [&](updates::UserDriver& driver) {
        auto fake = std::make_unique<FakeUpdateEngine>(driver);
        fake->startError = QStringLiteral("the feed address is not https");
        engine = fake.get();
        return fake;
    };
    warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    UpdateBannerController controller(true, banner, hooks);
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, QStringList({"UpdateBannerController: the updater failed to start: the feed address is "
                                     "not https"}));
    EXPECT_EQ(engine->starts, 1);
    controller.checkForUpdates();
    EXPECT_EQ(engine->checks, 1);
}

// With the real updater: an update shown in the bar and never answered does not block the
// user's next check; the bar goes, and the user's check shows the standard window.
TEST(UpdateBannerWithUpdaterTest, UnansweredBarDoesNotBlockTheNextCheck) {
    testing::TestHttpServer server;
    const QByteArray signature = QByteArray(64, 's').toBase64();
    server.set("/feed.json", {200, R"({"schema":1,"items":[{"version":"2.0","displayVersion":"2.0",
        "downloadPage":"https://example.org/download","download":{"url":"https://example.org/a.tar",
        "length":10,"signature":")" + signature + R"("}}]})"});
    // A portable install, so the update is installable and may go to the bar.
    QTemporaryDir scratch;
    for (const char* name : {"Portable/.lumograph-portable", "Portable/lumograph"}) {
        QDir().mkpath(QFileInfo(scratch.filePath(name)).absolutePath());
        QFile file(scratch.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QSettings(scratch.filePath("settings.ini"), QSettings::IniFormat)
        .setValue(updates::SoftwareUpdater::automaticChecksKey, false);

    testing::FakeDockBadge badge;
    testing::FakeAnnouncer announcer;
    UpdateBanner banner{badge, announcer};
    UpdateBannerController::Hooks hooks;
    hooks.makeStandardDriver = [] { return std::make_unique<testing::RecordingUserDriver>(); };
    hooks.driverEnvironment.hasTargetWindow = [] { return true; };
    updates::SoftwareUpdater* updater = nullptr;
    hooks.makeEngine = [&](updates::UserDriver& driver) {
        updates::SoftwareUpdater::Config config;
        config.appName = "Lumograph";
        config.currentVersion = "1.0";
        config.defaultFeedUrl = server.url("/feed.json").toString();
        config.settingsFile = scratch.filePath("settings.ini");
        config.programPath = scratch.filePath("Portable/lumograph");
        config.publicKey = QByteArray(32, 'k');
        auto engine = std::make_unique<updates::SoftwareUpdater>(driver, config);
        updater = engine.get();
        return engine;
    };
    UpdateBannerController controller(true, banner, hooks);
    auto* standard = static_cast<testing::RecordingUserDriver*>(&controller.userDriver().standard());

    updater->checkInBackground();
    ASSERT_TRUE(testing::waitUntil([&] { return banner.offer().has_value(); }));
    EXPECT_EQ(badge.badge, QString("1"));

    controller.checkForUpdates();
    ASSERT_TRUE(testing::waitUntil([&] { return standard->calls.contains("found"); }));
    EXPECT_FALSE(banner.offer().has_value());
    EXPECT_EQ(badge.badge, std::nullopt);
    EXPECT_EQ(standard->calls, QStringList({"dismiss", "userCheck", "found"}));
    EXPECT_TRUE(standard->states.back().userInitiated);
}

}  // namespace
}  // namespace lumograph
