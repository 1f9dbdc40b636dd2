// lumograph-bench servers [--only geocoder|probe|feed|download|other-apps]
//
// Every network request of the application against servers on 127.0.0.1 that never end
// their answer (a head or a body, as fast as it is taken or a byte a second), with the
// deadlines the application itself uses. For each case it prints the time until the
// outcome reaches the user (the answer, the alert or the error), the most the heap grew
// while the request ran, how much more it held two seconds after the outcome than before
// the request, and how many sockets were still open then beyond those before it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_flags.h"
#include "event_loop_wait.h"
#include "nominatim_geocoder.h"
#include "qt/endless_http_server.h"
#include "qt/heap_peak.h"
#include "qt/open_sockets.h"
#include "recording_user_driver.h"
#include "sidelist/loader/network_transport.h"
#include "test_http_server.h"
#include "updates/framework/software_updater.h"
#include "updates/updater.h"

using namespace lumograph;

namespace {

using Mode = testing::EndlessHttpServer::Mode;

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::endlessBody: return "endless body";
        case Mode::endlessHeaders: return "endless head";
        case Mode::trickledBody: return "body, a byte a second";
        case Mode::trickledHeaders: return "head, a byte a second";
    }
    return "";
}

// Starts one request against `url` and calls back with what the user is shown.
using Case = std::function<void(const QUrl& url, std::function<void(QString)> shown)>;

void measure(const char* what, Mode mode, const Case& start, int waitSeconds = 600) {
    testing::EndlessHttpServer server(mode, std::chrono::seconds(waitSeconds));
    const int sockets = testing::openSockets();
    const std::int64_t before = testing::heapBytes();
    std::optional<QString> shown;
    testing::HeapPeak heap;
    QElapsedTimer clock;
    clock.start();
    start(server.url(QStringLiteral("/feed.json")), [&](QString text) { shown = std::move(text); });
    const bool ended = bench::runUntil([&] { return shown.has_value(); }, waitSeconds);
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    const std::int64_t peak = heap.peakGrowth();
    bench::runUntil([] { return false; }, 2);
    const std::int64_t after = testing::heapBytes() - before;
    fmt::print("{:<11} {:<22} {:>8} {:>10.1f} MB {:>8.1f} MB {:>8}   {}\n", what, modeName(mode),
               ended ? fmt::format("{:.1f} s", seconds) : std::string("never"), static_cast<double>(peak) / 1e6,
               static_cast<double>(after) / 1e6, testing::openSockets() - sockets,
               shown ? shown->left(60).toStdString() : std::string());
    std::fflush(stdout);
}

// The update framework's settings and cache in a scratch folder, the feed at `feed`.
updates::SoftwareUpdater::Config updaterConfig(const QTemporaryDir& scratch, const QUrl& feed) {
    updates::SoftwareUpdater::Config config;
    config.appName = QStringLiteral("Lumograph");
    config.currentVersion = QStringLiteral("1.0");
    config.defaultFeedUrl = feed.toString();
    config.settingsFile = scratch.filePath(QStringLiteral("settings.ini"));
    config.cacheFolder = scratch.filePath(QStringLiteral("cache"));
    config.programPath = scratch.filePath(QStringLiteral("bin/lumograph"));
    config.launch = [](const QString&) { return false; };
    config.quit = [] {};
    config.openUrl = [](const QUrl&) { return false; };
    return config;
}

// An updater made with `config` that checks at once, as the user asks it to, and installs
// what it finds; the error it shows goes to `shown`.
std::unique_ptr<updates::SoftwareUpdater> startChecking(testing::RecordingUserDriver& driver,
                                                       const updates::SoftwareUpdater::Config& config,
                                                       const std::function<void(QString)>& shown) {
    driver.answerFound = updates::UpdateChoice::install;
    auto updater = std::make_unique<updates::SoftwareUpdater>(driver, config);
    QString error;
    updater->start(error);
    updater->checkForUpdates();
    auto* poll = new QTimer(updater.get());
    QObject::connect(poll, &QTimer::timeout, [&driver, shown] {
        if (!driver.errors.empty()) shown(driver.errors.back().description);
    });
    poll->start(20);
    return updater;
}

// An update feed whose one item downloads from `download`.
QByteArray feedNaming(const QUrl& download) {
    return R"({"schema":1,"items":[{"version":"2.0","displayVersion":"2.0",)"
           R"("releaseNotes":{"format":"plain","text":"Notes."},"downloadPage":"https://example.org/",)"
           R"("download":{"url":")" +
           download.toString().toUtf8() + R"(","length":65536,"signature":")" + QByteArray(64, '\0').toBase64() +
           R"("}}]})";
}

}  // namespace

int runServersBench(int argc, char** argv) {
    using bench::readFlags;
    using bench::runUntil;
    std::string only;
    if (!readFlags(argc, argv, {{"--only", [&](const std::string& v) { only = v; }}})) {
        std::fprintf(stderr, "usage: lumograph-bench servers [--only geocoder|probe|feed|download|other-apps]\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };
    fmt::print("{:<11} {:<22} {:>8} {:>13} {:>11} {:>8}   {}\n", "request", "server", "outcome", "heap peak",
               "held after", "sockets", "shown");

    if (wanted("geocoder")) {
        for (const Mode mode : {Mode::endlessHeaders, Mode::endlessBody, Mode::trickledHeaders, Mode::trickledBody}) {
            std::unique_ptr<app::NominatimGeocoder> geocoder;
            measure("geocoder", mode, [&geocoder](const QUrl& url, std::function<void(QString)> shown) {
                app::NominatimGeocoder::Options options;
                options.endpoint = url.adjusted(QUrl::RemovePath).toString();
                geocoder = std::make_unique<app::NominatimGeocoder>(options);
                geocoder->reverse(48.8584, 2.2945, [shown](app::Geocoder::Answer answer) {
                    shown(answer.kind == app::Geocoder::Answer::Kind::unreachable ? QStringLiteral("unreachable")
                                                                                  : answer.message);
                });
            });
        }
    }
    if (wanted("probe")) {
        for (const Mode mode : {Mode::endlessHeaders, Mode::trickledHeaders}) {
            // Each case's probe goes with its case: none outlives what it reports into.
            QObject context;
            measure("probe", mode, [&context](const QUrl& url, std::function<void(QString)> shown) {
                Updater::probeFeed(&context, url, Updater::probeTimeoutMs, [shown](Updater::ProbeOutcome outcome) {
                    shown(outcome ? QStringLiteral("answered") : QStringLiteral("Couldn't check for updates"));
                });
            });
        }
    }
    if (wanted("feed")) {
        for (const Mode mode : {Mode::endlessHeaders, Mode::endlessBody, Mode::trickledBody}) {
            QTemporaryDir scratch;
            testing::RecordingUserDriver driver;
            std::unique_ptr<updates::SoftwareUpdater> updater;
            measure("feed", mode, [&](const QUrl& url, std::function<void(QString)> shown) {
                updater = startChecking(driver, updaterConfig(scratch, url), shown);
            });
        }
    }
    if (wanted("download")) {
        for (const Mode mode : {Mode::endlessHeaders, Mode::endlessBody, Mode::trickledBody}) {
            // The feed comes from a well-behaved server of our own (listening before the
            // measure starts) and names the misbehaving download.
            QTemporaryDir scratch;
            testing::RecordingUserDriver driver;
            std::unique_ptr<updates::SoftwareUpdater> updater;
            testing::TestHttpServer feedServer;
            QDir().mkpath(scratch.filePath(QStringLiteral("bin")));
            for (const QString& name : {updates::PortableInstall::markerName, QStringLiteral("bin/lumograph")}) {
                QFile file(scratch.filePath(name));
                file.open(QIODevice::WriteOnly);
            }
            measure("download", mode, [&](const QUrl& url, std::function<void(QString)> shown) {
                feedServer.set(QStringLiteral("/feed.json"), {200, feedNaming(url)});
                updates::SoftwareUpdater::Config config =
                    updaterConfig(scratch, feedServer.url(QStringLiteral("/feed.json")));
                config.publicKey = QByteArray(32, '\0');
                updater = startChecking(driver, config, shown);
            });
        }
    }
    if (wanted("other-apps")) {
        for (const Mode mode : {Mode::endlessHeaders, Mode::trickledBody}) {
            std::unique_ptr<QObject> request;
            measure("other apps", mode, [&request](const QUrl& url, std::function<void(QString)> shown) {
                // Sent on this thread's event loop, as the list sends it.
                const sidelist::FeedTransport transport = sidelist::NetworkTransport::make();
                request = transport(sidelist::FeedRequest{url, {}}, [shown](std::optional<sidelist::FeedResponse> response) {
                    shown(!response ? QStringLiteral("nothing (the list keeps its cache)")
                                    : QStringLiteral("refused by the loader"));
                });
            });
        }
    }
    return 0;
}
