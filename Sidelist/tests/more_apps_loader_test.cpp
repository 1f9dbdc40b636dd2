// The feed loader against an HTTPS server of the test's own: the once-a-day rule, the
// conditional request, the validators, and what each kind of failure leaves in the cache.
#include "refresh_now.h"
#include "tls_test_server.h"

#include "qt/endless_http_server.h"
#include "qt/heap_peak.h"
#include "qt/open_sockets.h"
#include "qt/qt_test_support.h"

#include "sidelist/feed/more_apps_hosts.h"
#include "sidelist/feed/more_apps_validator.h"
#include "sidelist/loader/more_apps_loader.h"
#include "sidelist/loader/network_transport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace sidelist;
using sidelist::testing::CannedReply;
using sidelist::testing::RecordedRequest;
using sidelist::testing::TlsTestServer;
using sidelist::testing::refreshNow;
using sidelist::testing::sendNow;

namespace {

QByteArray feedDocument(const QString& name = QStringLiteral("Fieldnote")) {
    return QStringLiteral(R"({"schema":1,"apps":[{"id":"fieldnote","name":"%1","detail":"Notes.",)"
                          R"("symbol":"doc.text","tint":"orange","url":"https://%2/mac/fieldnote"}]})")
        .arg(name, MoreAppsHosts::makerSite())
        .toUtf8();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MoreAppsLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sidelist::testing::ThrowawayCertificate::get()) << "openssl could not make a certificate";
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(dir.isValid());
        clock = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        loader.feedURL = QUrl(QStringLiteral("https://127.0.0.1:%1/mac/more-apps.json").arg(server.port()));
        loader.cacheDirectory = dir.filePath(QStringLiteral("Lumograph/MoreApps"));
        loader.bundled = [] { return std::optional<QByteArray>(); };
        loader.now = [this] { return clock; };
        NetworkTransport::Options options;
        options.tls = TlsTestServer::clientConfiguration();
        options.totalTimeout = std::chrono::milliseconds(1500);
        loader.transport = NetworkTransport::make(options);
        server.answer = [this](const RecordedRequest&) { return next; };
    }

    QString feedPath() const { return loader.cacheDirectory + QStringLiteral("/more-apps.json"); }
    QString metaPath() const { return loader.cacheDirectory + QStringLiteral("/more-apps.meta.json"); }
    MoreAppsLoader::Meta meta() const { return loader.loadMeta().value_or(MoreAppsLoader::Meta{}); }
    double stamp() const { return MoreAppsLoader::referenceSeconds(clock); }

    // A first run that stores the feed with both validators.
    void storeFirstCopy() {
        next = CannedReply{200, "OK", {{"ETag", "\"v1\""}, {"Last-Modified", "Sun, 01 Mar 2026 08:00:00 GMT"}},
                           feedDocument()};
        ASSERT_TRUE(refreshNow(loader));
    }

    TlsTestServer server;
    QTemporaryDir dir;
    QDateTime clock;
    MoreAppsLoader loader;
    CannedReply next;
};

}  // namespace

// First run: due, unconditional, both files written, the validators stored.
TEST_F(MoreAppsLoaderTest, FirstRunStoresBodyAndValidators) {
    EXPECT_TRUE(loader.isDue());
    storeFirstCopy();
    ASSERT_EQ(server.requests.size(), 1u);
    const RecordedRequest& request = server.requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/mac/more-apps.json");
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    EXPECT_FALSE(request.headers.contains("if-none-match"));
    EXPECT_FALSE(request.headers.contains("if-modified-since"));
    EXPECT_FALSE(request.headers.contains("cookie"));
    EXPECT_EQ(readAll(feedPath()), feedDocument());
    const MoreAppsLoader::Meta expected{QStringLiteral("\"v1\""), QStringLiteral("Sun, 01 Mar 2026 08:00:00 GMT"),
                                        stamp()};
    EXPECT_EQ(meta(), expected);
    ASSERT_TRUE(loader.loadCached());
    EXPECT_EQ(loader.loadCached()->apps.at(0).id, QStringLiteral("fieldnote"));
}

// Within the day nothing is asked and nothing written; a day later it is due again.
TEST_F(MoreAppsLoaderTest, OnceADayCountedFromTheLastAttempt) {
    storeFirstCopy();
    const QByteArray metaBefore = readAll(metaPath());
    clock = clock.addSecs(60);
    EXPECT_FALSE(refreshNow(loader));
    clock = clock.addSecs(86400 - 61);
    EXPECT_FALSE(loader.isDue());
    EXPECT_FALSE(refreshNow(loader));
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(readAll(metaPath()), metaBefore);
    clock = clock.addSecs(1);
    EXPECT_TRUE(loader.isDue());
}

// A day later the request is conditional; 304 returns nothing and moves only the stamp.
TEST_F(MoreAppsLoaderTest, NotModifiedTouchesOnlyTheStamp) {
    storeFirstCopy();
    const MoreAppsLoader::Meta before = meta();
    clock = clock.addSecs(25 * 3600);
    next = CannedReply{304, "Not Modified", {{"ETag", "\"v2\""}}, {}};
    EXPECT_FALSE(refreshNow(loader));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[1].headers.value("if-none-match"), "\"v1\"");
    EXPECT_EQ(server.requests[1].headers.value("if-modified-since"), "Sun, 01 Mar 2026 08:00:00 GMT");
    EXPECT_EQ(readAll(feedPath()), feedDocument());
    MoreAppsLoader::Meta expected = before;
    expected.checkedAt = stamp();
    EXPECT_EQ(meta(), expected);
}

// A server error or an unanswered request: nothing, only the stamp, and no retry that day.
TEST_F(MoreAppsLoaderTest, FailuresOnlyMoveTheStamp) {
    storeFirstCopy();
    const MoreAppsLoader::Meta before = meta();
    for (const CannedReply& failure : {CannedReply{500, "Server Error", {}, feedDocument(QStringLiteral("New"))},
                                       CannedReply{200, "OK", {}, {}, true}}) {
        clock = clock.addSecs(2 * 86400);
        next = failure;
        EXPECT_FALSE(refreshNow(loader));
        EXPECT_EQ(readAll(feedPath()), feedDocument());
        MoreAppsLoader::Meta expected = before;
        expected.checkedAt = stamp();
        EXPECT_EQ(meta(), expected);
        const auto asked = server.requests.size();
        clock = clock.addSecs(3600);
        EXPECT_FALSE(refreshNow(loader));
        EXPECT_EQ(server.requests.size(), asked);
    }
}

// A redirect to another host is not followed and stores nothing but the stamp.
TEST_F(MoreAppsLoaderTest, RedirectToAnotherHostIsRefused) {
    next = CannedReply{302, "Found",
                       {{"Location", QStringLiteral("https://localhost:%1/mac/more-apps.json").arg(server.port()).toUtf8()}},
                       {}};
    EXPECT_FALSE(refreshNow(loader));
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_FALSE(QFile::exists(feedPath()));
    EXPECT_EQ(meta(), (MoreAppsLoader::Meta{std::nullopt, std::nullopt, stamp()}));
}

// An answer that ends elsewhere (another host, plain http) is refused whatever the body,
// even from a transport that followed the redirect.
TEST_F(MoreAppsLoaderTest, AnswerFromAnotherOriginIsRefused) {
    for (const char* url : {"https://127.0.0.2/mac/more-apps.json", "http://127.0.0.1/mac/more-apps.json"}) {
        QTemporaryDir cache;
        MoreAppsLoader fake = loader;
        fake.cacheDirectory = cache.path();
        fake.transport = [url](const FeedRequest&, FeedReply reply) {
            reply(FeedResponse{QUrl(QString::fromLatin1(url)), 200, {}, feedDocument()});
            return std::unique_ptr<QObject>();
        };
        EXPECT_FALSE(refreshNow(fake)) << url;
        EXPECT_FALSE(QFile::exists(cache.filePath(QStringLiteral("more-apps.json")))) << url;
    }
}

// An invalid body or one a byte over the limit leaves body and validators as they were.
TEST_F(MoreAppsLoaderTest, RefusedBodiesLeaveTheCache) {
    storeFirstCopy();
    const MoreAppsLoader::Meta before = meta();
    const QByteArray big = feedDocument() + QByteArray(MoreAppsValidator::maxBytes + 1 - feedDocument().size(), ' ');
    const QByteArray huge = feedDocument() + QByteArray(4 * MoreAppsValidator::maxBytes, ' ');
    for (const QByteArray& body : {QByteArray("{\"schema\":1,\"apps\":[]}"), QByteArray("<html>"), big, huge}) {
        clock = clock.addSecs(2 * 86400);
        next = CannedReply{200, "OK", {{"ETag", "\"v9\""}}, body};
        EXPECT_FALSE(refreshNow(loader)) << body.size();
        EXPECT_EQ(readAll(feedPath()), feedDocument());
        MoreAppsLoader::Meta expected = before;
        expected.checkedAt = stamp();
        EXPECT_EQ(meta(), expected);
    }
}

// Unacceptable validators are stored as absent, and a later request sends only the
// acceptable one; a 200 without validators clears both.
TEST_F(MoreAppsLoaderTest, BadValidatorsAreDropped) {
    const std::vector<QByteArray> badTags{QByteArray(201, 'e'), QByteArray(), QByteArray("\"caf\xc3\xa9\"")};
    for (const QByteArray& tag : badTags) {
        clock = clock.addSecs(2 * 86400);
        next = CannedReply{200, "OK", {{"ETag", tag}, {"Last-Modified", "Mon, 02 Mar 2026 08:00:00 GMT"}}, feedDocument()};
        ASSERT_TRUE(refreshNow(loader));
        EXPECT_FALSE(meta().etag) << tag.toStdString();
        EXPECT_EQ(meta().lastModified, QStringLiteral("Mon, 02 Mar 2026 08:00:00 GMT"));
    }
    clock = clock.addSecs(2 * 86400);
    next = CannedReply{200, "OK", {}, feedDocument()};
    ASSERT_TRUE(refreshNow(loader));
    const RecordedRequest& conditional = server.requests.back();
    EXPECT_FALSE(conditional.headers.contains("if-none-match"));
    EXPECT_EQ(conditional.headers.value("if-modified-since"), "Mon, 02 Mar 2026 08:00:00 GMT");
    EXPECT_EQ(meta(), (MoreAppsLoader::Meta{std::nullopt, std::nullopt, stamp()}));

    EXPECT_EQ(MoreAppsLoader::headerValue(FeedResponse{{}, 200, {{"etag", QByteArray(200, 'e')}}, {}}, "ETag"),
              QString(200, QLatin1Char('e')));
    EXPECT_FALSE(MoreAppsLoader::headerValue(FeedResponse{{}, 200, {{"ETag", "a\tb"}}, {}}, "ETag"));
}

// Without the metadata file the attempt is due and unconditional, even with a body.
TEST_F(MoreAppsLoaderTest, DeletedMetaMakesAnUnconditionalRequest) {
    storeFirstCopy();
    ASSERT_TRUE(QFile::remove(metaPath()));
    EXPECT_TRUE(loader.isDue());
    clock = clock.addSecs(60);
    next = CannedReply{304, "Not Modified", {}, {}};
    EXPECT_FALSE(refreshNow(loader));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_FALSE(server.requests[1].headers.contains("if-none-match"));
    EXPECT_FALSE(server.requests[1].headers.contains("if-modified-since"));
    EXPECT_EQ(readAll(feedPath()), feedDocument());
}

// A cached body that no longer validates sends no validators either.
TEST_F(MoreAppsLoaderTest, InvalidCachedBodyMakesAnUnconditionalRequest) {
    storeFirstCopy();
    {
        QFile file(feedPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{}");
    }
    clock = clock.addSecs(2 * 86400);
    next = CannedReply{304, "Not Modified", {}, {}};
    EXPECT_FALSE(refreshNow(loader));
    EXPECT_FALSE(server.requests.back().headers.contains("if-none-match"));
}

// A stamp in the future (the clock was set back) or an unreadable meta file is due.
TEST_F(MoreAppsLoaderTest, FutureOrUnreadableStampIsDue) {
    storeFirstCopy();
    clock = clock.addSecs(-60);
    EXPECT_TRUE(loader.isDue());
    clock = clock.addSecs(120);
    EXPECT_FALSE(loader.isDue());
    for (const QByteArray& bytes : {QByteArray("nonsense"), QByteArray("{\"checkedAt\":\"soon\"}"), QByteArray("{}")}) {
        QFile file(metaPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(loader.isDue()) << bytes.toStdString();
    }
}

// The stamp is seconds since 2001-01-01 UTC, written as a JSON number.
TEST_F(MoreAppsLoaderTest, StampEpochAndFormat) {
    EXPECT_EQ(MoreAppsLoader::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), QTimeZone::utc())), 1.0);
    loader.saveMeta(MoreAppsLoader::Meta{std::nullopt, std::nullopt, 1.5});
    EXPECT_EQ(readAll(metaPath()), "{\"checkedAt\":1.5}");
}

// Local load order: the cache, then the fallback copy, then nothing.
TEST_F(MoreAppsLoaderTest, LocalLoadOrder) {
    EXPECT_FALSE(loader.loadLocal());
    loader.bundled = &MoreAppsLoader::readBundledFeed;
    ASSERT_TRUE(loader.loadLocal());
    EXPECT_EQ(loader.loadLocal()->second, MoreAppsSource::bundled);
    storeFirstCopy();
    ASSERT_TRUE(loader.loadLocal());
    EXPECT_EQ(loader.loadLocal()->second, MoreAppsSource::cache);
    EXPECT_EQ(loader.loadLocal()->first.apps.at(0).name, QStringLiteral("Fieldnote"));
    loader.bundled = [] { return std::optional<QByteArray>("{\"schema\":2,\"apps\":[]}"); };
    ASSERT_TRUE(QFile::remove(feedPath()));
    EXPECT_FALSE(loader.loadLocal());
}

// A server whose certificate the system does not trust gets no request through.
TEST_F(MoreAppsLoaderTest, UntrustedCertificateIsRefused) {
    loader.transport = NetworkTransport::make();
    next = CannedReply{200, "OK", {}, feedDocument()};
    EXPECT_FALSE(refreshNow(loader));
    EXPECT_TRUE(server.requests.empty());
    EXPECT_FALSE(QFile::exists(feedPath()));
}

// A feed that never ends is cut off one byte past the size limit, so the loader refuses
// it; however fast the server writes, the process holds no more than the limit and a
// fixed margin, and Qt stops taking bytes from the server once the limit is reached
// (beyond it only what the two sockets' kernel buffers hold, a few MiB on loopback).
TEST(MoreAppsNetworkTransport, EndlessBodyStopsPastTheLimit) {
    lumograph::testing::EndlessHttpServer server;
    ASSERT_TRUE(server.isListening());
    const FeedTransport transport = NetworkTransport::make();
    lumograph::testing::HeapPeak heap;
    const std::optional<FeedResponse> response = sendNow(transport, FeedRequest{server.url("/mac/more-apps.json"), {}});
    EXPECT_LT(heap.peakGrowth(), MoreAppsValidator::maxBytes + lumograph::testing::replyMargin);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body.size(), MoreAppsValidator::maxBytes + 1);
    EXPECT_LT(server.sent(), MoreAppsValidator::maxBytes + (32 << 20));
}

// A feed whose head never ends, or that comes a byte at a time, ends within the total
// deadline with nothing, holds no more than a fixed margin meanwhile, and leaves no
// connection open (a head sent faster than it can be read used to keep Qt's network
// thread reading it after the deadline, for as long as the server went on).
TEST(MoreAppsNetworkTransport, EndlessHeadsAndTricklesEndInTime) {
    using Mode = lumograph::testing::EndlessHttpServer::Mode;
    for (const Mode mode : {Mode::endlessHeaders, Mode::trickledHeaders, Mode::trickledBody}) {
        SCOPED_TRACE(static_cast<int>(mode));
        lumograph::testing::EndlessHttpServer server(mode, std::chrono::seconds(30), std::chrono::milliseconds(100));
        ASSERT_TRUE(server.isListening());
        NetworkTransport::Options options;
        options.totalTimeout = std::chrono::milliseconds(1000);
        const FeedTransport transport = NetworkTransport::make(options);
        const int sockets = lumograph::testing::openSockets();
        lumograph::testing::HeapPeak heap;
        QElapsedTimer clock;
        clock.start();
        const std::optional<FeedResponse> response = sendNow(transport, FeedRequest{server.url("/mac/more-apps.json"), {}});
        EXPECT_LT(clock.elapsed(), 2500);
        EXPECT_LT(heap.peakGrowth(), MoreAppsValidator::maxBytes + lumograph::testing::replyMargin);
        EXPECT_FALSE(response);
        EXPECT_TRUE(lumograph::testing::waitUntil(
            [&] { return server.open() == 0 && lumograph::testing::openSockets() <= sockets; }, 3000));
    }
}

TEST(MoreAppsLoaderDefaults, FeedAddressCacheFolderAndNetwork) {
    EXPECT_EQ(MoreAppsLoader::defaultFeedURL().toString(),
              QStringLiteral("https://") + MoreAppsHosts::makerSite() + QStringLiteral("/mac/more-apps.json"));
    EXPECT_TRUE(MoreAppsLoader::defaultCacheDirectory().endsWith(QStringLiteral("/MoreApps")));
    EXPECT_TRUE(MoreAppsNetwork::allows(false, false));
    EXPECT_TRUE(MoreAppsNetwork::allows(true, true));
    EXPECT_FALSE(MoreAppsNetwork::allows(true, false));
    EXPECT_TRUE(MoreAppsNetwork::isAllowed());
    EXPECT_EQ(moreAppsSourceFromRaw(QStringLiteral("bundled")), MoreAppsSource::bundled);
    EXPECT_FALSE(moreAppsSourceFromRaw(QStringLiteral("Bundled")));
}
