// A program that refreshes the other-apps list against the address given as its argument
// and quits when a line comes on its standard input: the list's test of quitting while a
// feed request waits starts it. It prints "refreshing" once the refresh is under way.
#include "scratch_home.h"

#include "sidelist/list/more_apps_list.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    const lumograph::testing::ScratchHome home;
    QCoreApplication application(argc, argv);
    if (argc != 2) return 2;

    const QTemporaryDir cache;
    sidelist::MoreAppsLoader loader;
    loader.feedURL = QUrl(QString::fromLocal8Bit(argv[1]));
    loader.cacheDirectory = cache.path();
    loader.bundled = [] { return std::optional<QByteArray>(); };
    sidelist::MoreAppsLastFeed lastFeed;
    sidelist::MoreAppsList list(
        sidelist::MoreAppsConfig::make(QStringLiteral("lumograph"), std::nullopt, true, std::nullopt, true), loader,
        false, lastFeed);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        input.setEnabled(false);
        QCoreApplication::quit();
    });
    list.refresh();
    std::printf("refreshing\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
