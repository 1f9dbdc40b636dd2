// Which launch runs: the one that takes the storage folder; the others hand their files to
// it, also when they meet it before it listens, and only a holder nobody here can reach
// refuses a launch.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "app_model.h"
#include "launch_claim.h"
#include "launch_fixture.h"
#include "modal_presenter.h"
#include "qt/qt_test_support.h"
#include "single_instance.h"
#include "support/photo_fixtures.h"

namespace lumograph::ui {

// Outcomes by name in failure messages.
void PrintTo(LaunchClaim::Outcome outcome, std::ostream* out) {
    constexpr const char* names[] = {"Running", "HandedOver", "Refused", "Stopped"};
    *out << names[static_cast<int>(outcome)];
}

}  // namespace lumograph::ui

namespace lumograph::ui::testing {
namespace {

using namespace std::chrono_literals;
using lumograph::testing::waitUntil;

std::unique_ptr<app::AppModel> modelOn(const QString& root) {
    app::AppModel::Options options;
    options.storageRoot = root;
    return std::make_unique<app::AppModel>(options);
}

// What a lock file of this process says (its process id, program and computer), as
// QLockFile writes it.
QByteArray ownLockContents(const Launch& launch) {
    const QString file = launch.path(QStringLiteral("own.lock"));
    QLockFile lock(file);
    EXPECT_TRUE(lock.tryLock(0));
    QFile written(file);
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return written.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The photos named by the stored report, or -1 when there is none to read.
qsizetype storedPhotos(const Launch& launch) {
    QFile file(launch.root() + QStringLiteral("/Report/report.json"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) return -1;
    return document.object().value(QStringLiteral("photos")).toArray().size();
}

QStringList writePhotos(const Launch& launch, const QString& prefix, int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = launch.path(QStringLiteral("%1-%2.jpg").arg(prefix).arg(i));
        EXPECT_TRUE(lumograph::testing::writePhoto(QFile::encodeName(path).toStdString(),
                                                   {.width = 40 + 8 * i, .height = 30 + 4 * i}));
        paths << path;
    }
    return paths;
}

// A lock held by a running process of this computer that never listens (its socket could
// not be made, or was removed), or by a process of another computer: the launch is
// refused, not with a storage folder it cannot write; for a holder of this computer only
// once the wait is over, saying it could not be reached and its photos were not added.
TEST(LaunchClaim, RefusedWhenTheHolderCannotBeReached) {
    struct Row {
        const char* what;
        std::function<void(const Launch&, std::unique_ptr<QLockFile>&)> hold;
        bool waits;
        QString text;
        QString informative;
    };
    const Row rows[] = {
        {"a process of this computer that never listens",
         [](const Launch& launch, std::unique_ptr<QLockFile>& held) {
             held = std::make_unique<QLockFile>(launch.root() + QStringLiteral("/.lock"));
             ASSERT_TRUE(held->tryLock(0));
         },
         true, QStringLiteral("Lumograph is already open, but it couldn't be reached."),
         QStringLiteral("The photos you opened weren't added. Quit Lumograph, then open them again.")},
        {"a process of another computer",
         [](const Launch& launch, std::unique_ptr<QLockFile>&) {
             writeFile(launch.root() + QStringLiteral("/.lock"), "4242\nlumograph\nanother-computer.invalid\n");
         },
         false, QStringLiteral("Lumograph is already open in another session."),
         QStringLiteral("Quit it there, then open Lumograph again.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Launch launch;
        std::unique_ptr<QLockFile> held;
        row.hold(launch, held);
        const std::unique_ptr<app::AppModel> model = modelOn(launch.root());
        SingleInstance instance;
        QElapsedTimer clock;
        clock.start();
        const LaunchClaim::Outcome outcome =
            LaunchClaim::claim(*model, instance, launch.root(), {launch.path(QStringLiteral("a.jpg"))}, 400ms);
        EXPECT_EQ(outcome, LaunchClaim::Outcome::Refused);
        if (row.waits) {
            EXPECT_GE(clock.elapsed(), 400);
        }
        EXPECT_FALSE(model->lockFailure());
        const std::unique_ptr<QMessageBox> alert = ModalPresenter::makeStorageAlert(
            launch.root(), model->lockFailure(),
            model->lockHeldElsewhere() ? ModalPresenter::StorageHolder::anotherSession
                                       : ModalPresenter::StorageHolder::unreachableWithLaunchFiles);
        EXPECT_EQ(alert->text(), row.text);
        EXPECT_EQ(alert->informativeText(), row.informative);
    }
}

// An empty lock file, as a crash between its creation and its write leaves it, a minute
// old.
void leaveEmptyLockFile(const Launch& launch) {
    const QString file = launch.root() + QStringLiteral("/.lock");
    writeFile(file, QByteArray());
    QFile lockFile(file);
    ASSERT_TRUE(lockFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
}

// A lock file left empty by a crash before this launch began is taken once the launch has
// waited for it to be written (half its wait), and the launch runs: no alert, for ever,
// over a file nobody holds.
TEST(LaunchClaim, TakesALockFileLeftEmptyByACrash) {
    Launch launch;
    leaveEmptyLockFile(launch);

    const std::unique_ptr<app::AppModel> model = modelOn(launch.root());
    SingleInstance instance;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(LaunchClaim::claim(*model, instance, launch.root(), {launch.path(QStringLiteral("a.jpg"))}, 400ms),
              LaunchClaim::Outcome::Running);
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_FALSE(instance.name().isEmpty());
    const std::unique_ptr<app::AppModel> later = modelOn(launch.root());
    EXPECT_FALSE(later->lockStorage());
    EXPECT_FALSE(later->lockFailure());
}

// A holder that settles during the wait is followed: one that starts listening takes the
// files (also one whose lock file was still being written when the launch met it); one
// that quits leaves the folder to this launch, which listens at once.
TEST(LaunchClaim, FollowsAHolderThatSettlesDuringTheWait) {
    struct Row {
        const char* what;
        std::function<void(const Launch&, std::unique_ptr<QLockFile>&)> hold;
        std::function<void(const Launch&, std::unique_ptr<QLockFile>&, SingleInstance&)> settle;
        LaunchClaim::Outcome expected;
    };
    const auto holdLock = [](const Launch& launch, std::unique_ptr<QLockFile>& held) {
        held = std::make_unique<QLockFile>(launch.root() + QStringLiteral("/.lock"));
        ASSERT_TRUE(held->tryLock(0));
    };
    const auto listen = [](const Launch& launch, std::unique_ptr<QLockFile>&, SingleInstance& running) {
        EXPECT_TRUE(running.listen(*SingleInstance::serverName(launch.root())));
    };
    const Row rows[] = {
        {"a running copy that listens late", holdLock, listen, LaunchClaim::Outcome::HandedOver},
        {"a lock file still being written",
         [](const Launch& launch, std::unique_ptr<QLockFile>&) {
             writeFile(launch.root() + QStringLiteral("/.lock"), QByteArray());
         },
         [listen](const Launch& launch, std::unique_ptr<QLockFile>& held, SingleInstance& running) {
             writeFile(launch.root() + QStringLiteral("/.lock"), ownLockContents(launch));
             listen(launch, held, running);
         },
         LaunchClaim::Outcome::HandedOver},
        {"a running copy that quits", holdLock,
         [](const Launch&, std::unique_ptr<QLockFile>& held, SingleInstance&) { held.reset(); },
         LaunchClaim::Outcome::Running},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Launch launch;
        std::unique_ptr<QLockFile> held;
        row.hold(launch, held);
        SingleInstance running;
        std::vector<QStringList> told;
        QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) { told.push_back(paths); });
        QTimer::singleShot(300, &running, [&] { row.settle(launch, held, running); });

        const std::unique_ptr<app::AppModel> model = modelOn(launch.root());
        SingleInstance instance;
        std::vector<QStringList> toldThisLaunch;
        QObject::connect(&instance, &SingleInstance::activated,
                         [&](const QStringList& paths) { toldThisLaunch.push_back(paths); });
        const QStringList paths{launch.path(QStringLiteral("a.jpg")), launch.path(QStringLiteral("b.jpg"))};
        const LaunchClaim::Outcome outcome = LaunchClaim::claim(*model, instance, launch.root(), paths, 20s);
        ASSERT_EQ(outcome, row.expected);
        if (row.expected == LaunchClaim::Outcome::HandedOver) {
            ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 5000));
            EXPECT_EQ(told, std::vector<QStringList>{paths});
        } else {
            // This launch holds the folder now, and a later launch reaches it.
            std::unique_ptr<app::AppModel> later = modelOn(launch.root());
            EXPECT_FALSE(later->lockStorage());
            EXPECT_TRUE(LaunchClaim::handOver(launch.root(), {launch.path(QStringLiteral("c.jpg"))}));
            ASSERT_TRUE(waitUntil([&] { return !toldThisLaunch.empty(); }, 5000));
            EXPECT_EQ(toldThisLaunch.front(), QStringList{launch.path(QStringLiteral("c.jpg"))});
        }
    }
}

// A launch that meets a running copy holding the storage folder but not listening yet
// (it is starting) waits for it and hands its files over, with no alert.
TEST(LaunchClaimProgram, WaitsForAHolderThatListensLate) {
    Launch launch;
    QLockFile held(launch.root() + QStringLiteral("/.lock"));
    ASSERT_TRUE(held.tryLock(0));
    SingleInstance running;
    std::vector<QStringList> told;
    QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) { told.push_back(paths); });
    QProcess second;
    const QString photo = launch.path(QStringLiteral("photo.jpg"));
    launch.start(second, {photo});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning || wentForTheLock(launch); },
                          30000));
    ASSERT_TRUE(running.listen(*SingleInstance::serverName(launch.root())));
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 3000));
    EXPECT_EQ(told.front(), QStringList{photo});
}

// A launch that hands its photo to a running copy that is quitting (paused, then sent
// SIGTERM and SIGCONT at once) is not told it was taken: it waits for the copy to go, runs
// and imports the photo itself, and the stored report holds it.
TEST(LaunchClaimProgram, FilesHandedToAQuittingCopyAreImported) {
    Launch launch;
    const QStringList photo = writePhotos(launch, QStringLiteral("handed"), 1);
    QProcess first;
    launch.start(first, {});
    ASSERT_TRUE(waitUntil([&] { return LaunchClaim::handOver(launch.root(), {}, QDeadlineTimer(500)); }, 60000));
    ASSERT_LE(storedPhotos(launch), 0);
    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
    QProcess second;
    launch.start(second, photo);
    // Long enough for the second launch to have written its photo to the paused copy.
    lumograph::testing::spin(1500);
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(first.exitCode(), 0);

    EXPECT_TRUE(waitUntil([&] { return storedPhotos(launch) == 1; }, 30000)) << storedPhotos(launch);
    ASSERT_EQ(second.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(storedPhotos(launch), 1);
}

// Two launches started at the same moment, each with photos of its own (a file manager
// opening photos one after another), on an empty storage folder or one whose lock file a
// crash left empty: one runs, the other hands its photos to it, and the one report holds
// every photo of both.
TEST(LaunchClaimProgram, TwinLaunchesImportIntoOneCopy) {
    for (const bool leftover : {false, true}) {
        SCOPED_TRACE(leftover ? "a lock file left empty by a crash" : "an empty storage folder");
        Launch launch;
        if (leftover) leaveEmptyLockFile(launch);
        const QStringList first = writePhotos(launch, QStringLiteral("first"), 3);
        const QStringList second = writePhotos(launch, QStringLiteral("second"), 3);
        QProcess programs[2];
        launch.start(programs[0], first);
        launch.start(programs[1], second);
        ASSERT_TRUE(waitUntil(
            [&] { return programs[0].state() == QProcess::NotRunning || programs[1].state() == QProcess::NotRunning; },
            60000));
        QProcess& handedOver = programs[0].state() == QProcess::NotRunning ? programs[0] : programs[1];
        QProcess& runs = &handedOver == &programs[0] ? programs[1] : programs[0];
        EXPECT_EQ(handedOver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(handedOver.exitCode(), 0);
        ASSERT_EQ(runs.state(), QProcess::Running);

        EXPECT_TRUE(waitUntil([&] { return storedPhotos(launch) == 6; }, 60000)) << storedPhotos(launch);
        ::kill(static_cast<pid_t>(runs.processId()), SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return runs.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(runs.exitCode(), 0);
        EXPECT_EQ(storedPhotos(launch), 6);
    }
}

}  // namespace
}  // namespace lumograph::ui::testing
