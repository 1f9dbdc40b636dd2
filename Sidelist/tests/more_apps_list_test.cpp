// The list model: filtering for the host, the process-wide last feed, change
// notifications and the refresh.
#include "sidelist/feed/more_apps_hosts.h"
#include "sidelist/list/more_apps_list.h"

#include "qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <memory>

using namespace sidelist;

namespace {

// The host decides what kind of link the entry is, and the id serves as its name and ends its
// path.
MoreAppsEntry entry(const QString& id, const QString& host, std::optional<QString> bundleId = std::nullopt) {
    MoreAppsEntry e;
    e.id = id;
    e.name = id;
    e.detail = QStringLiteral("Detail");
    e.symbol = QStringLiteral("app.fill");
    e.tint = QStringLiteral("blue");
    e.url = QStringLiteral("https://") + host + QStringLiteral("/mac/") + id;
    e.bundleId = std::move(bundleId);
    return e;
}

// Keeps the order, so comparing with an expected list checks the order as well as the members.
QStringList ids(const std::vector<MoreAppsEntry>& apps) {
    QStringList out;
    for (const auto& a : apps) out << a.id;
    return out;
}

// By default a direct build with the network off. The id and the bundle identifier are what the
// filter compares entries with.
MoreAppsConfig config(bool isDirect = true, bool allowsNetwork = false) {
    return MoreAppsConfig::make(QStringLiteral("lumograph"), std::nullopt, isDirect,
                                QStringLiteral("com.quenmoor.Lumograph"), allowsNetwork);
}

// A loader that reads nothing from disk and counts how often it is asked.
struct FakeSources {
    // Shared pointers, because the loader's functions hold their own copies and must still count
    // into the numbers the test reads. Atomic, so that a call from another thread counts
    // correctly.
    std::shared_ptr<std::atomic<int>> bundledReads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
    // This and the response are copied when loader() is called, so a test sets them first; a later
    // change reaches only loaders made after it.
    std::optional<QByteArray> bundledBytes;
    std::optional<FeedResponse> response;
    // Gives each set of sources an empty cache of its own and removes it at the end, so the
    // sources must outlive the lists that use them.
    QTemporaryDir dir;

    MoreAppsLoader loader() {
        MoreAppsLoader l;
        l.feedURL = QUrl(QStringLiteral("https://") + MoreAppsHosts::makerSite() + QStringLiteral("/mac/more-apps.json"));
        l.cacheDirectory = dir.path();
        l.bundled = [reads = bundledReads, bytes = bundledBytes] {
            ++*reads;
            return bytes;
        };
        l.transport = [count = requests, answer = response](const FeedRequest&, FeedReply reply) {
            ++*count;
            // The answer comes before the transport returns, so no request is left to hold and the
            // returned pointer is null.
            reply(answer);
            return std::unique_ptr<QObject>();
        };
        return l;
    }
};

QByteArray documentOf(const QStringList& idList) {
    QByteArray apps;
    for (const QString& id : idList) {
        // The comma goes before each object but the first, so one id gives no stray comma and no
        // ids give an empty array.
        if (!apps.isEmpty()) apps += ',';
        apps += QStringLiteral(R"({"id":"%1","name":"%1","detail":"D","symbol":"app.fill","tint":"red","url":"https://%2/mac/%1"})")
                    .arg(id, MoreAppsHosts::makerSite())
                    .toUtf8();
    }
    return "{\"schema\":1,\"apps\":[" + apps + "]}";
}

class MoreAppsListTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture for each test, so a feed remembered in one test
    // cannot show up in another.
    MoreAppsLastFeed lastFeed;
};

}  // namespace

TEST_F(MoreAppsListTest, FilterDropsTheHostAndItsBundleId) {
    FakeSources sources;
    MoreAppsList list(config(), sources.loader(), false, lastFeed);
    const QString maker = MoreAppsHosts::makerSite();
    // The first entry falls to its id and the second to its bundle identifier. "other-case"
    // differs only in one letter's case and stays, which shows that identifiers are compared
    // exactly.
    const std::vector<MoreAppsEntry> feed{
        entry(QStringLiteral("lumograph"), maker),
        entry(QStringLiteral("renamed"), maker, QStringLiteral("com.quenmoor.Lumograph")),
        entry(QStringLiteral("other-case"), maker, QStringLiteral("com.quenmoor.lumograph")),
        entry(QStringLiteral("no-bundle"), maker),
        entry(QStringLiteral("store"), MoreAppsHosts::appStore()),
        entry(QStringLiteral("front"), QStringLiteral("shop.") + MoreAppsHosts::storefront()),
    };
    EXPECT_EQ(ids(list.filter(feed)), (QStringList{"other-case", "no-bundle", "store", "front"}));

    MoreAppsList storeBuild(config(false), sources.loader(), false, lastFeed);
    // A build that is not direct keeps only App Store links, so the maker site and the storefront
    // go as well.
    EXPECT_EQ(ids(storeBuild.filter(feed)), (QStringList{"store"}));

    // Without a bundle identifier of the host, entries are compared by id alone.
    MoreAppsList noBundle(MoreAppsConfig::make(QStringLiteral("lumograph"), std::nullopt, true, std::nullopt, false),
                          sources.loader(), false, lastFeed);
    // Of the six entries only "lumograph" goes; "renamed" now stays, as there is no identifier to
    // match it with.
    EXPECT_EQ(ids(noBundle.filter(feed)).size(), 5);
}

TEST_F(MoreAppsListTest, StartsFromCacheThenFallbackThenNothing) {
    FakeSources empty;
    // The cache directory is empty and there are no bundled bytes, so both places to start from
    // fail.
    MoreAppsList none(config(), empty.loader(), true, lastFeed);
    EXPECT_TRUE(none.apps().empty());
    EXPECT_EQ(none.source(), MoreAppsSource::none);

    FakeSources withFallback;
    // The host's own id sits between the others to show that the bundled feed is filtered too,
    // with the order kept.
    withFallback.bundledBytes = documentOf({QStringLiteral("a"), QStringLiteral("lumograph"), QStringLiteral("b")});
    MoreAppsList fallback(config(), withFallback.loader(), false, lastFeed);
    EXPECT_EQ(ids(fallback.apps()), (QStringList{"a", "b"}));
    EXPECT_EQ(fallback.source(), MoreAppsSource::bundled);
}

// A second shared model takes the first one's feed without touching the disk; an
// unshared one reads it.
TEST_F(MoreAppsListTest, SharedModelsSkipTheDisk) {
    FakeSources sources;
    sources.bundledBytes = documentOf({QStringLiteral("a")});
    MoreAppsList first(config(), sources.loader(), true, lastFeed);
    EXPECT_EQ(*sources.bundledReads, 1);
    // The count staying at 1 is the proof: the feed came from lastFeed, and the source it was
    // first read from came with it.
    MoreAppsList second(config(), sources.loader(), true, lastFeed);
    EXPECT_EQ(*sources.bundledReads, 1);
    EXPECT_EQ(second.apps(), first.apps());
    EXPECT_EQ(second.source(), MoreAppsSource::bundled);
    // With sharing off the remembered feed is passed over, so the bundled bytes are read again.
    MoreAppsList unshared(config(), sources.loader(), false, lastFeed);
    EXPECT_EQ(*sources.bundledReads, 2);
}

// An equal list does not notify; a new source does.
TEST_F(MoreAppsListTest, EqualListsDoNotNotify) {
    FakeSources sources;
    MoreAppsList list(config(), sources.loader(), false, lastFeed);
    QSignalSpy appsSpy(&list, &MoreAppsList::appsChanged);
    QSignalSpy sourceSpy(&list, &MoreAppsList::sourceChanged);
    const MoreAppsFeed feed{1, {entry(QStringLiteral("a"), MoreAppsHosts::makerSite())}};
    // The list starts empty with the source none, so this first call changes both and each spy
    // counts one; the repeat adds nothing.
    list.apply(feed, MoreAppsSource::cache);
    list.apply(feed, MoreAppsSource::cache);
    EXPECT_EQ(appsSpy.count(), 1);
    EXPECT_EQ(sourceSpy.count(), 1);
    // Same apps under another source: the source signal fires alone, so a view listening to
    // appsChanged keeps its rows.
    list.apply(feed, MoreAppsSource::network);
    EXPECT_EQ(appsSpy.count(), 1);
    EXPECT_EQ(sourceSpy.count(), 2);
}

TEST_F(MoreAppsListTest, RefreshWithoutNetworkDoesNothing) {
    FakeSources sources;
    // A good answer lies ready, so a list that stays empty means that nobody asked for it, not
    // that the answer failed.
    sources.response = FeedResponse{QUrl(QStringLiteral("https://") + MoreAppsHosts::makerSite()), 200, {},
                                    documentOf({QStringLiteral("a")})};
    MoreAppsList list(config(true, false), sources.loader(), true, lastFeed);
    list.refresh();
    EXPECT_FALSE(list.isRefreshing());
    // Runs the event loop for a while, so a request merely queued by refresh would still be
    // counted.
    lumograph::testing::spin(50);
    EXPECT_EQ(*sources.requests, 0);
    EXPECT_TRUE(list.apps().empty());
}

// A network copy is shown as "network", then handed to later models as "cache".
TEST_F(MoreAppsListTest, RefreshAppliesTheNetworkCopy) {
    FakeSources sources;
    // The answer also holds the host's own id, which shows that network copies pass the same
    // filter.
    sources.response = FeedResponse{QUrl(QStringLiteral("https://") + MoreAppsHosts::makerSite() + QStringLiteral("/mac/more-apps.json")),
                                    200, {}, documentOf({QStringLiteral("fresh"), QStringLiteral("lumograph")})};
    MoreAppsList list(config(true, true), sources.loader(), false, lastFeed);
    list.refresh();
    // The refresh ends through the event loop, so the checks below hold only after this wait.
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return !list.isRefreshing(); }));
    EXPECT_EQ(*sources.requests, 1);
    EXPECT_EQ(ids(list.apps()), (QStringList{"fresh"}));
    EXPECT_EQ(list.source(), MoreAppsSource::network);

    // The network is off for this model, so "fresh" can only come from what the first model's
    // refresh left behind.
    MoreAppsList later(config(), sources.loader(), true, lastFeed);
    EXPECT_EQ(ids(later.apps()), (QStringList{"fresh"}));
    EXPECT_EQ(later.source(), MoreAppsSource::cache);

    // Within the day the second refresh asks nothing and changes nothing.
    list.refresh();
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return !list.isRefreshing(); }));
    EXPECT_EQ(*sources.requests, 1);
    EXPECT_EQ(list.source(), MoreAppsSource::network);
}

// A model destroyed while its refresh runs drops the late result.
TEST_F(MoreAppsListTest, LateResultAfterTheModelIsGone) {
    FakeSources sources;
    sources.response = FeedResponse{QUrl(QStringLiteral("https://") + MoreAppsHosts::makerSite()), 200, {},
                                    documentOf({QStringLiteral("a")})};
    // Held by pointer so the test can choose the moment of destruction, right after the refresh
    // starts.
    auto list = std::make_unique<MoreAppsList>(config(true, true), sources.loader(), false, lastFeed);
    list->refresh();
    list.reset();
    lumograph::testing::spin(100);
    // Waits for work still in the thread pool. The short spin after it delivers events which that
    // work posted last, while the fixture's feed and the sources still exist.
    QThreadPool::globalInstance()->waitForDone();
    lumograph::testing::spin(20);
    // Nothing is left to compare: getting here without a crash is the result.
    SUCCEED();
}
