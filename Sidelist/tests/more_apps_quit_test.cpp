// Quitting while the list's feed request waits on a server that never answers: the
// process ends at once, and the request's connection is closed.
#include "qt/qt_test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "sidelist/list/more_apps_list.h"

#include <memory>
#include <vector>

namespace {

// A separate process is needed because only its parent can see whether it really exits. The child
// gets the feed address as its argument and takes its order to quit on standard input.
TEST(MoreAppsListQuit, TheProcessEndsWhileTheFeedRequestWaits) {
    // Takes connections and never says a word, as a stuck server or TLS handshake does.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Holding the sockets here keeps the connections open, since deleting one would close it and
    // end the wait. The vector is declared after the server, so it is destroyed first and no
    // socket is deleted twice.
    std::vector<std::unique_ptr<QTcpSocket>> taken;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) taken.emplace_back(socket);
    });

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any inherited value. AddressSanitizer's leak check at exit could otherwise turn the
    // exit code nonzero.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(SIDELIST_QUIT_CHILD),
                {QStringLiteral("https://127.0.0.1:%1/mac/more-apps.json").arg(silent.serverPort())});
    ASSERT_TRUE(child.waitForStarted(10000));
    // An accepted connection shows that the request is under way before the child is told to quit.
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return !taken.empty(); }, 30000)) << "no request came";
    ASSERT_EQ(child.state(), QProcess::Running);

    QElapsedTimer clock;
    clock.start();
    child.write("quit\n");
    const bool ended = lumograph::testing::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 3000);
    // The child is ended before the assertion below, which returns from the test.
    if (!ended) {
        child.kill();
        child.waitForFinished(3000);
    }
    ASSERT_TRUE(ended) << "still running " << clock.elapsed() << " ms after it was told to quit";
    // A crash also counts as not running, so the manner of exit and the code are checked as well.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), "refreshing");
}

// A list destroyed while its request waits closes the connection then and there.
TEST(MoreAppsListQuit, DestroyingTheListClosesItsRequest) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::unique_ptr<QTcpSocket> taken;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { taken.reset(silent.nextPendingConnection()); });

    QTemporaryDir cache;
    sidelist::MoreAppsLoader loader;
    loader.feedURL = QUrl(QStringLiteral("https://127.0.0.1:%1/mac/more-apps.json").arg(silent.serverPort()));
    loader.cacheDirectory = cache.path();
    loader.bundled = [] { return std::optional<QByteArray>(); };
    sidelist::MoreAppsLastFeed lastFeed;
    auto list = std::make_unique<sidelist::MoreAppsList>(
        sidelist::MoreAppsConfig::make(QStringLiteral("lumograph"), std::nullopt, true, std::nullopt, true), loader,
        false, lastFeed);
    int finished = 0;
    QObject::connect(list.get(), &sidelist::MoreAppsList::refreshFinished, [&] { ++finished; });
    list->refresh();
    ASSERT_TRUE(lumograph::testing::waitUntil([&] { return taken != nullptr; }, 10000));
    EXPECT_TRUE(list->isRefreshing());

    list.reset();
    // The other end learns of the closing through its own event loop, so either sign of it is
    // waited for.
    EXPECT_TRUE(lumograph::testing::waitUntil(
        [&] { return taken->state() == QAbstractSocket::UnconnectedState || !taken->isValid(); }, 1000));
    // Leaves time for a late completion to show up; the count must still be zero.
    lumograph::testing::spin(50);
    EXPECT_EQ(finished, 0);
}

}  // namespace
