#include "updates/updater.h"

#include "updates/banner/update_banner.h"
#include "updates/framework/fake_update_engine.h"

#include "fake_banner_services.h"
#include "qt/endless_http_server.h"
#include "qt/heap_peak.h"
#include "qt/open_sockets.h"
#include "qt/qt_test_support.h"
#include "recording_user_driver.h"
#include "test_http_server.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>

#include <gtest/gtest.h>

namespace lumograph {
namespace {

using testing::TestHttpServer;
using testing::waitUntil;
using updates::FakeUpdateEngine;

struct Alert {
    QString title;
    QString text;
};

// An Updater over a fake engine whose feed is served from 127.0.0.1, with the alerts
// recorded instead of shown.
class UpdaterTest : public ::testing::Test {
protected:
    std::unique_ptr<Updater> makeUpdater(std::optional<QUrl> feed, UpdaterAppInfo info = {{}, "Lumograph", "1.4"},
                                         int timeoutMs = Updater::probeTimeoutMs) {
        UpdateBannerController::Hooks hooks;
        hooks.makeStandardDriver = [] { return std::make_unique<testing::RecordingUserDriver>(); };
        hooks.makeEngine = [this, feed](updates::UserDriver& driver) {
            auto engine = std::make_unique<FakeUpdateEngine>(driver);
            engine->feed = feed;
            this->engine = engine.get();
            return engine;
        };
        hooks.driverEnvironment.hasTargetWindow = [] { return false; };
        auto controller = std::make_unique<UpdateBannerController>(true, banner, hooks);
        return std::make_unique<Updater>(
            std::move(controller), std::move(info),
            [this](const QString& title, const QString& text) { alerts.push_back({title, text}); }, timeoutMs);
    }

    testing::FakeDockBadge badge;
    testing::FakeAnnouncer announcer;
    UpdateBanner banner{badge, announcer};
    TestHttpServer server;
    FakeUpdateEngine* engine = nullptr;
    std::vector<Alert> alerts;
};

const QString upToDate = QStringLiteral("You’re up to date");
const QString couldNotCheck = QStringLiteral("Couldn’t check for updates");

// The probe's answer decides between the framework's check and the two alerts.
TEST_F(UpdaterTest, ProbeOutcomeByStatus) {
    struct Row { int status; const QString* alert; };
    const Row rows[] = {
        {200, nullptr}, {204, nullptr}, {299, nullptr}, {405, nullptr}, {501, nullptr},
        {404, &upToDate}, {410, &upToDate},
        {304, &couldNotCheck}, {403, &couldNotCheck}, {500, &couldNotCheck},
    };
    for (const Row& row : rows) {
        alerts.clear();
        server.set("/feed", {row.status, "body"});
        auto updater = makeUpdater(server.url("/feed"));
        updater->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return !updater->checking(); })) << row.status;
        if (row.alert) {
            ASSERT_EQ(alerts.size(), 1u) << row.status;
            EXPECT_EQ(alerts[0].title, *row.alert) << row.status;
            EXPECT_EQ(engine->checks, 0) << row.status;
        } else {
            EXPECT_TRUE(alerts.empty()) << row.status;
            EXPECT_EQ(engine->checks, 1) << row.status;
        }
    }
    for (const auto& request : server.requests()) EXPECT_EQ(request.method, "HEAD");
}

// No server, or a server that never answers within the time-out: "Couldn’t check".
TEST_F(UpdaterTest, FailedConnections) {
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/feed").arg(TestHttpServer::closedPort()));
    server.set("/silent", {200, {}, true});
    for (const QUrl& url : {closed, server.url("/silent")}) {
        alerts.clear();
        auto updater = makeUpdater(url, {{}, "Lumograph", "1.4"}, 300);
        updater->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return !updater->checking(); })) << url.toString().toStdString();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, couldNotCheck);
        EXPECT_EQ(alerts[0].text, "Check your internet connection and try again. Lumograph also checks on its "
                                  "own about once a day.");
        EXPECT_EQ(engine->checks, 0);
    }
}

// A probe answered with a head and then bytes without end reads the head only: the
// process holds no more than a fixed margin, and the answer's status decides as usual.
TEST_F(UpdaterTest, EndlessAnswerToTheProbe) {
    testing::EndlessHttpServer endless;
    ASSERT_TRUE(endless.isListening());
    auto updater = makeUpdater(endless.url("/feed"));
    testing::HeapPeak heap;
    updater->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !updater->checking(); }));
    EXPECT_LT(heap.peakGrowth(), testing::replyMargin);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(engine->checks, 1);
    EXPECT_TRUE(waitUntil([&] { return endless.open() == 0; }, 3000));
}

// A probe whose head never ends, fast or a byte at a time, ends within its deadline with
// "Couldn't check", holds no more than a fixed margin, and leaves no connection open.
TEST_F(UpdaterTest, EndlessHeadOfTheProbe) {
    using Mode = testing::EndlessHttpServer::Mode;
    for (const Mode mode : {Mode::endlessHeaders, Mode::trickledHeaders}) {
        SCOPED_TRACE(static_cast<int>(mode));
        testing::EndlessHttpServer endless(mode, std::chrono::seconds(30), std::chrono::milliseconds(100));
        ASSERT_TRUE(endless.isListening());
        alerts.clear();
        auto updater = makeUpdater(endless.url("/feed"), {{}, "Lumograph", "1.4"}, 1500);
        const int sockets = testing::openSockets();
        const std::int64_t before = testing::heapBytes();
        testing::HeapPeak heap;
        QElapsedTimer clock;
        clock.start();
        updater->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return !updater->checking(); }, 10000));
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_LT(heap.peakGrowth(), testing::replyMargin);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, couldNotCheck);
        EXPECT_EQ(engine->checks, 0);
        EXPECT_TRUE(waitUntil([&] { return endless.open() == 0 && testing::openSockets() <= sockets; }, 3000));
        EXPECT_LT(testing::heapBytes() - before, 1 << 20);
    }
}

// A second command while the probe runs is ignored: one HEAD request, one check.
TEST_F(UpdaterTest, SecondCommandWhileCheckingIsIgnored) {
    server.set("/feed", {200, {}});
    auto updater = makeUpdater(server.url("/feed"));
    EXPECT_FALSE(updater->checking());
    updater->checkForUpdates();
    EXPECT_TRUE(updater->checking());
    updater->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !updater->checking(); }));
    testing::spin(20);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(engine->checks, 1);
    updater->checkForUpdates();  // the command works again once the result is handled
    ASSERT_TRUE(waitUntil([&] { return engine->checks == 2; }));
}

// Without a feed address the framework's check runs at once and nothing is probed.
TEST_F(UpdaterTest, NoFeedAddressChecksAtOnce) {
    auto updater = makeUpdater(std::nullopt);
    updater->checkForUpdates();
    EXPECT_EQ(engine->checks, 1);
    EXPECT_FALSE(updater->checking());
    EXPECT_TRUE(server.requests().empty());
}

// The texts name the application: display name, else name, else "This app"; a missing
// version leaves two spaces.
TEST_F(UpdaterTest, UpToDateTextNamesTheApplication) {
    server.set("/feed", {404, {}});
    struct Row { UpdaterAppInfo info; QString text; };
    const Row rows[] = {
        {{"Lumograph Pro", "Lumograph", "1.4"},
         "Lumograph Pro 1.4 is the newest version. Lumograph Pro checks for updates on its own and will let "
         "you know when there’s a new one."},
        {{std::nullopt, "Lumograph", std::nullopt},
         "Lumograph  is the newest version. Lumograph checks for updates on its own and will let you know "
         "when there’s a new one."},
        {{std::nullopt, std::nullopt, "2"},
         "This app 2 is the newest version. This app checks for updates on its own and will let you know "
         "when there’s a new one."},
        {{"", "Lumograph", "2"},
         " 2 is the newest version.  checks for updates on its own and will let you know when there’s a new "
         "one."},
    };
    for (const Row& row : rows) {
        alerts.clear();
        auto updater = makeUpdater(server.url("/feed"), row.info);
        updater->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return !alerts.empty(); }));
        EXPECT_EQ(alerts[0].title, upToDate);
        EXPECT_EQ(alerts[0].text, row.text);
    }
}

// A name with "%2" in it is inserted as it stands.
TEST_F(UpdaterTest, NameIsInsertedVerbatim) {
    server.set("/feed", {410, {}});
    auto updater = makeUpdater(server.url("/feed"), {"Photo %2 Report", std::nullopt, "3"});
    updater->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !alerts.empty(); }));
    EXPECT_TRUE(alerts[0].text.startsWith("Photo %2 Report 3 is the newest version."));
}

}  // namespace
}  // namespace lumograph

namespace lumograph {
namespace {

// The alert shows both texts as plain text (a name like "<b>Pro</b>" stays as typed),
// with one "OK" button, modal to the application.
TEST(UpdaterAlertTest, AlertIsPlainAndModal) {
    QMessageBox* box = Updater::makeAlert("You’re up to date", "<b>Pro</b> 1.4 is the newest version.");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->text(), "You’re up to date");
    EXPECT_EQ(box->informativeText(), "<b>Pro</b> 1.4 is the newest version.");
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    int texts = 0;
    for (QLabel* label : labels) {
        if (label->text().isEmpty()) continue;
        ++texts;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    EXPECT_EQ(texts, 2);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), "OK");
    delete box;
}

}  // namespace
}  // namespace lumograph
