// Start-up order, files from another launch, and quitting with the report saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "qt_desktop.h"
#include "single_instance.h"
#include "shell_fixture.h"
#include "support/photo_fixtures.h"

namespace lumograph::ui::testing {
namespace {

TEST(Lifecycle, LoadsThenStartsTheUpdatesOnce) {
    ShellFixture shell;
    EXPECT_TRUE(shell.app->loaded());
    EXPECT_EQ(shell.updateStarts, 1);
    EXPECT_TRUE(shell.window().isVisible());
}

TEST(Lifecycle, AnEditJustBeforeQuitIsStored) {
    ShellFixture shell;
    shell.usePhotos(2);
    shell.model().editReport([](Report& r) { r.settings.title = "Last edit"; });
    ASSERT_TRUE(shell.model().savePending());
    shell.app->requestQuit();
    EXPECT_EQ(shell.quits, 1);

    shell.start();
    EXPECT_EQ(shell.model().report().settings.title, "Last edit");
}

// Files given on the command line are imported after the stored report is loaded, so the
// load does not replace them.
TEST(Lifecycle, CommandLineFilesJoinTheStoredReport) {
    ShellFixture shell(false);
    const auto photo = shell.scratch.path() / "incoming" / "new.jpg";
    std::filesystem::create_directories(photo.parent_path());
    ASSERT_TRUE(writePhoto(photo, {}));

    shell.start();
    shell.model().editReport([](Report& r) { r.settings.title = "Stored"; });
    ASSERT_TRUE(shell.model().saveReport());
    shell.app.reset();

    shell.start({QString::fromStdString(photo.string())});
    ASSERT_TRUE(waitUntil([&] { return shell.model().importing() == 0 && !shell.model().report().photos.empty(); }));
    EXPECT_EQ(shell.model().report().settings.title, "Stored");
    EXPECT_EQ(shell.model().report().photos.size(), 1u);
}

TEST(Lifecycle, FailedSaveAtQuitOffersRetryOrQuitAnyway) {
    ShellFixture shell;
    shell.usePhotos(1);
    // The report file's place is taken by a folder: the save cannot succeed.
    std::filesystem::remove(shell.path("Report/report.json"));
    std::filesystem::create_directories(shell.path("Report/report.json/blocked"));
    shell.app->requestQuit();
    EXPECT_EQ(shell.quits, 0);
    QMessageBox* box = shell.app->saveFailedDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Couldn't save the report: ")));
    EXPECT_FALSE(shell.model().error().has_value());  // shown here, not twice

    // Try again after the folder is gone: saved, then the application quits.
    std::filesystem::remove_all(shell.path("Report/report.json"));
    box->findChild<QPushButton*>(QStringLiteral("retry"))->click();
    ASSERT_TRUE(waitUntil([&] { return shell.quits == 1; }, 3000));
    EXPECT_TRUE(std::filesystem::is_regular_file(shell.path("Report/report.json")));
}

TEST(Lifecycle, QuitAnywayAfterAFailedSave) {
    ShellFixture shell;
    shell.usePhotos(1);
    std::filesystem::remove(shell.path("Report/report.json"));
    std::filesystem::create_directories(shell.path("Report/report.json/blocked"));
    shell.app->requestQuit();
    QMessageBox* box = shell.app->saveFailedDialog();
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("quitAnyway"))->click();
    ASSERT_TRUE(waitUntil([&] { return shell.quits == 1; }, 3000));
}

// Starts the application as the program does, taking the quit signals; true once the
// stored report is loaded.
bool startTakingQuitSignals(ShellFixture& shell) {
    LumographApp::Options options = shell.appOptions();
    options.handleSignals = true;
    shell.app = std::make_unique<LumographApp>(options);
    shell.app->start({});
    return waitUntil([&] { return shell.app->loaded(); });
}

// Each quit signal quits as the Quit command does: a logout's SIGTERM, Ctrl+C's SIGINT, and
// SIGHUP, which a closed terminal sends (a session's end sends it right after SIGTERM).
// An edit still waiting for its delayed save is stored.
TEST(Lifecycle, EachQuitSignalStoresTheLastEdit) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        ShellFixture shell(false);
        ASSERT_TRUE(startTakingQuitSignals(shell));
        shell.usePhotos(1);
        shell.model().editReport([](Report& r) { r.settings.title = "Last edit"; });
        ASSERT_TRUE(shell.model().savePending());

        ::raise(signal);
        ASSERT_TRUE(waitUntil([&] { return shell.quits == 1; }, 3000));
        shell.start();
        EXPECT_EQ(shell.model().report().settings.title, "Last edit");
    }
}

// A logout's SIGTERM while the failed-save question is open quits as Quit Anyway (the
// change could not be written in any case); once the application is gone the signal has
// its default action again.
TEST(Lifecycle, SigtermAnswersTheFailedSaveQuestionAndLeavesTheDefaultAction) {
    ShellFixture shell(false);
    ASSERT_TRUE(startTakingQuitSignals(shell));
    shell.usePhotos(1);
    std::filesystem::remove(shell.path("Report/report.json"));
    std::filesystem::create_directories(shell.path("Report/report.json/blocked"));
    shell.app->requestQuit();
    ASSERT_NE(shell.app->saveFailedDialog(), nullptr);

    ::raise(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return shell.quits == 1; }, 3000));
    EXPECT_EQ(shell.app->saveFailedDialog(), nullptr);
    // Whether the signal has its default action: not held, nor caught.
    const auto byDefault = [](int signal) {
        sigset_t held;
        struct sigaction action = {};
        return ::pthread_sigmask(SIG_BLOCK, nullptr, &held) == 0 && !sigismember(&held, signal) &&
               ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
    };
    EXPECT_TRUE(byDefault(SIGTERM));  // the quit is decided
    shell.app.reset();
    EXPECT_TRUE(byDefault(SIGINT));
}

// Quitting while a PDF is being written stops the export as Cancel does: the application
// object goes at once, and neither the PDF nor its partial file is left.
TEST(Lifecycle, QuitStopsARunningExport) {
    ShellFixture shell;
    shell.usePhotos(24);
    std::filesystem::create_directories(shell.path("Report/Originals"));
    for (const ReportPhoto& photo : shell.model().report().photos) {
        ASSERT_TRUE(writePhoto(shell.path("Report/Originals") / photo.file, {.width = 3000, .height = 2000}));
    }
    const auto destination = shell.scratch.path() / "report.pdf";
    shell.desktop->saveAnswers.push_back(QString::fromStdString(destination.string()));
    shell.model().exportPDF();
    ASSERT_TRUE(shell.model().exporting());

    shell.app->requestQuit();
    EXPECT_EQ(shell.quits, 1);
    shell.app.reset();
    EXPECT_FALSE(std::filesystem::exists(destination));
    for (const auto& entry : std::filesystem::directory_iterator(shell.scratch.path())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
    }
}

// Qt's own quit asks every window to close and gives up when one refuses, as the export
// sheet does while its export stops: a quit during an export ends the application's loop
// all the same, and the export leaves nothing behind.
TEST(Lifecycle, AQuitDuringAnExportEndsTheLoop) {
    ShellFixture shell(false);
    shell.views = makeViews();
    LumographApp::Options options = shell.appOptions();
    options.quit = nullptr;
    shell.app = std::make_unique<LumographApp>(options);
    shell.app->start({});
    ASSERT_TRUE(waitUntil([&] { return shell.app->loaded(); }));
    shell.usePhotos(24);
    std::filesystem::create_directories(shell.path("Report/Originals"));
    for (const ReportPhoto& photo : shell.model().report().photos) {
        ASSERT_TRUE(writePhoto(shell.path("Report/Originals") / photo.file, {.width = 3000, .height = 2000}));
    }
    shell.model().requestExport();
    ASSERT_TRUE(waitUntil([&] {
        auto* sheet = shell.window().findChild<QDialog*>(QStringLiteral("exportSheet"));
        return sheet != nullptr && sheet->isVisible();
    }));
    const auto destination = shell.scratch.path() / "report.pdf";
    shell.desktop->saveAnswers.push_back(QString::fromStdString(destination.string()));
    shell.model().exportPDF();
    ASSERT_TRUE(shell.model().exporting());

    QTimer::singleShot(0, shell.app.get(), [&] { shell.app->requestQuit(); });
    // Ends a loop that would not end, and goes with the test when it does.
    QTimer guard;
    guard.setSingleShot(true);
    guard.callOnTimeout([] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    shell.app.reset();
    EXPECT_FALSE(std::filesystem::exists(destination));
    for (const auto& entry : std::filesystem::directory_iterator(shell.scratch.path())) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
    }
}

TEST(SingleInstance, ASecondLaunchForwardsItsFiles) {
    TemporaryDirectory scratch;
    const QString name = SingleInstance::serverName(QString::fromStdString(scratch.path().string())).value();
    SingleInstance running;
    ASSERT_TRUE(running.listen(name));
    std::vector<QStringList> received;
    QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) { received.push_back(paths); });

    const QStringList paths{QStringLiteral("/home/u/Photos/job 1"), QStringLiteral("/tmp/a.jpg")};
    ASSERT_TRUE(SingleInstance::forward(name, paths));
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }, 3000));
    EXPECT_EQ(received.front(), paths);

    // Launching again without files only brings the window forward.
    ASSERT_TRUE(SingleInstance::forward(name, {}));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }, 3000));
    EXPECT_TRUE(received.back().isEmpty());
}

// A bash script that writes the signals it started with blocked ("SigBlk: <hex mask>") to
// the file $MASK_REPORT names, with bash's own commands alone (PATH may hold nothing).
// bash keeps the mask it is given; dash clears it, and would hide the fault.
void writeMaskReporter(const std::filesystem::path& script) {
    std::filesystem::create_directories(script.parent_path());
    writeFile(script,
              "#!/bin/bash\n"
              "while IFS= read -r line; do\n"
              "  [[ $line == SigBlk:* ]] && printf '%s\\n' \"$line\" > \"$MASK_REPORT\"\n"
              "done < /proc/self/status\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

// The mask in a report of writeMaskReporter(), once there.
std::optional<qulonglong> reportedMask(const std::filesystem::path& report) {
    const std::string line = std::filesystem::exists(report) ? readText(report) : std::string();
    if (!line.ends_with('\n')) return std::nullopt;
    return QByteArray::fromStdString(line.substr(line.find(':') + 1)).trimmed().toULongLong(nullptr, 16);
}

// An X server of its own (offscreen opens no program), ended with the scope.
class VirtualScreen {
public:
    VirtualScreen() {
        server_.start(QStringLiteral("Xvfb"), QStringList{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        waitUntil([&] { return server_.canReadLine() || server_.state() == QProcess::NotRunning; }, 10000);
        if (server_.canReadLine()) display_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
    }
    ~VirtualScreen() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }
    // ":N", or empty when the server did not start.
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

// The quit signals are held for Lumograph's main thread, and a blocked signal stays blocked
// in a child and across exec: every program Lumograph starts must still take them, or a
// logout could not end it. The browser of a link (through xdg-open, or $BROWSER where
// there is none), the file manager of Show in Folder, a relaunch after an update: each
// here a bash script, started by a stand-in that holds the signals as Lumograph does.
TEST(StartedPrograms, StartWithNoSignalBlocked) {
    VirtualScreen screen;
    ASSERT_FALSE(screen.display().isEmpty()) << "Xvfb did not start";
    lumograph::testing::TemporaryDirectory scratch;
    const auto withOpener = scratch.path() / "with-opener";
    const auto withoutOpener = scratch.path() / "without-opener";
    std::filesystem::create_directories(withoutOpener);
    writeMaskReporter(withOpener / "xdg-open");
    const auto reporter = scratch.path() / "reporter";
    writeMaskReporter(reporter);
    const auto photo = scratch.path() / "photo.jpg";
    writeFile(photo, "");
    const auto q = [](const std::filesystem::path& path) { return QString::fromStdString(path.string()); };

    struct Row {
        const char* what;
        const char* way;
        QString target;
        std::filesystem::path path;
        std::optional<QString> browser;
    };
    const Row rows[] = {
        {"a link, through xdg-open", "link", QStringLiteral("https://example.com/help"), withOpener, std::nullopt},
        {"a link, through $BROWSER", "link", QStringLiteral("https://example.com/help"), withoutOpener, q(reporter)},
        {"Show in Folder, through xdg-open", "folder", q(photo), withOpener, std::nullopt},
        {"a relaunch", "relaunch", q(reporter), withoutOpener, std::nullopt},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto report = scratch.path() / ("mask-" + std::to_string(++n));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), screen.display());
        environment.insert(QStringLiteral("PATH"), q(row.path));
        environment.remove(QStringLiteral("DEFAULT_BROWSER"));
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        if (row.browser)
            environment.insert(QStringLiteral("BROWSER"), *row.browser);
        else
            environment.remove(QStringLiteral("BROWSER"));
        // No file manager on D-Bus, and no bus started for the display.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + q(scratch.path() / "no-bus"));
        environment.insert(QStringLiteral("MASK_REPORT"), q(report));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess standIn;
        standIn.setProcessEnvironment(environment);
        standIn.setProcessChannelMode(QProcess::ForwardedChannels);
        // The stand-in itself starts with nothing blocked, whatever this test holds.
        standIn.setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        standIn.start(QStringLiteral(OPENER_CHILD), {QString::fromLatin1(row.way), row.target});
        ASSERT_TRUE(standIn.waitForFinished(30000));
        EXPECT_EQ(standIn.exitCode(), 0);
        ASSERT_TRUE(waitUntil([&] { return reportedMask(report).has_value(); }, 10000)) << "the program did not start";
        EXPECT_EQ(*reportedMask(report), 0u);
    }
}

// Quitting first stops the copy taking files from other launches: its socket goes, and a
// launch then is not confirmed (it opens its files itself once this copy is gone). A quit
// signal that came but was not handled yet is handled before a hand-over is taken.
TEST(Lifecycle, QuittingStopsTakingHandOvers) {
    struct Row {
        const char* what;
        std::function<void(ShellFixture&)> quit;
    };
    const Row rows[] = {
        {"the Quit command", [](ShellFixture& shell) { shell.app->requestQuit(); }},
        {"a quit signal not handled yet",
         [](ShellFixture& shell) {
             ::raise(SIGTERM);
             EXPECT_FALSE(shell.app->takesHandOvers());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ShellFixture shell(false);
        LumographApp::Options options = shell.appOptions();
        options.handleSignals = true;
        shell.app = std::make_unique<LumographApp>(options);
        SingleInstance instance;
        shell.app->receiveHandOvers(instance);
        const QString name = shell.scratch.path().c_str() + QStringLiteral("/socket");
        ASSERT_TRUE(instance.listen(name));
        // Before the load, hand-overs wait.
        EXPECT_FALSE(SingleInstance::forward(name, {}, QDeadlineTimer(3000)));
        shell.app->start({});
        ASSERT_TRUE(waitUntil([&] { return shell.app->loaded(); }));
        EXPECT_TRUE(SingleInstance::forward(name, {}, QDeadlineTimer(3000)));

        row.quit(shell);
        EXPECT_EQ(shell.quits, 1);
        EXPECT_FALSE(QFile::exists(name));
        const auto photo = shell.scratch.path() / "photo.jpg";
        ASSERT_TRUE(writePhoto(photo, {}));
        EXPECT_FALSE(SingleInstance::forward(name, {QString::fromStdString(photo.string())}, QDeadlineTimer(3000)));
        lumograph::testing::spin(100);
        EXPECT_EQ(shell.model().importing(), 0);
        EXPECT_TRUE(shell.model().report().photos.empty());
    }
}

TEST(SingleInstance, RelativePathsAreDroppedByTheRunningCopy) {
    TemporaryDirectory scratch;
    const QString name = SingleInstance::serverName(QString::fromStdString((scratch.path() / "x").string())).value();
    SingleInstance running;
    ASSERT_TRUE(running.listen(name));
    QStringList got;
    bool activated = false;
    QObject::connect(&running, &SingleInstance::activated, [&](const QStringList& paths) {
        got = paths;
        activated = true;
    });
    ASSERT_TRUE(SingleInstance::forward(name, {QStringLiteral("relative/x.jpg"), QStringLiteral("/abs/y.jpg")}));
    ASSERT_TRUE(waitUntil([&] { return activated; }, 3000));
    EXPECT_EQ(got, QStringList{QStringLiteral("/abs/y.jpg")});
}

TEST(SingleInstance, NobodyListening) {
    EXPECT_FALSE(SingleInstance::forward(QStringLiteral("lumograph-test-nobody-here"), {}, QDeadlineTimer(200)));
}

TEST(SingleInstance, PathsFromArguments) {
    const QString cwd = QStringLiteral("/home/u");
    EXPECT_EQ(SingleInstance::pathsFromArguments({QStringLiteral("a.jpg")}, cwd), QStringList{"/home/u/a.jpg"});
    EXPECT_EQ(SingleInstance::pathsFromArguments({QStringLiteral("file:///tmp/My%20Photos")}, cwd),
              QStringList{"/tmp/My Photos"});
    EXPECT_EQ(SingleInstance::pathsFromArguments({QStringLiteral("https://example.com/a.jpg")}, cwd), QStringList{});
    EXPECT_EQ(SingleInstance::pathsFromArguments({QStringLiteral("--verbose"), QStringLiteral("/x/../y")}, cwd),
              QStringList{"/y"});
    EXPECT_EQ(SingleInstance::pathsFromArguments({QStringLiteral("--"), QStringLiteral("-odd.jpg")}, cwd),
              QStringList{"/home/u/-odd.jpg"});
    EXPECT_EQ(SingleInstance::pathsFromArguments({QStringLiteral("file://otherhost/x.jpg")}, cwd), QStringList{});
}

// Another launch brings the main window back, also after it was closed, and its files
// are imported.
TEST(Lifecycle, ActivationShowsTheWindowAndImports) {
    ShellFixture shell;
    shell.window().close();
    const auto empty = shell.scratch.path() / "nothing";
    std::filesystem::create_directories(empty);
    shell.app->activate({QString::fromStdString(empty.string())});
    EXPECT_TRUE(shell.window().isVisible());
    ASSERT_TRUE(waitUntil([&] { return shell.model().error().has_value(); }, 3000));
    EXPECT_TRUE(shell.model().error()->startsWith(QStringLiteral("No photos found there.")));
}

TEST(QtDesktopRules, OnlyHttpsAndMailAddressesOpen) {
    EXPECT_TRUE(QtDesktop::mayOpen(QUrl(QStringLiteral("https://example.com/x"))));
    EXPECT_TRUE(QtDesktop::mayOpen(QUrl(QStringLiteral("mailto:someone@example.com"))));
    EXPECT_FALSE(QtDesktop::mayOpen(QUrl(QStringLiteral("http://example.com/x"))));
    EXPECT_FALSE(QtDesktop::mayOpen(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(QtDesktop::mayOpen(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(QtDesktop::mayOpen(QUrl(QStringLiteral("https:///nohost"))));
}

// The save panel opens in the folder it is given, with the suggested name in it.
TEST(QtDesktopRules, TheSavePanelStartsInItsFolder) {
    lumograph::testing::TemporaryDirectory folder;
    const QString start = QString::fromStdString(folder.path().string());
    QtDesktop desktop;
    app::Desktop::SavePanel panel;
    panel.suggestedName = QStringLiteral("Photo Report.pdf");
    panel.startFolder = start;
    QString shownFolder;
    QStringList shownFiles;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        shownFolder = dialog->directory().absolutePath();
        shownFiles = dialog->selectedFiles();
        dialog->reject();
    });
    EXPECT_FALSE(desktop.chooseToSave(panel));
    EXPECT_EQ(shownFolder, start);
    EXPECT_EQ(shownFiles, QStringList{start + QStringLiteral("/Photo Report.pdf")});
}

TEST(QtDesktopRules, AnnouncementsShowInTheStatusBar) {
    QtDesktop desktop;
    QLabel label;
    desktop.setAnnouncementLabel(&label);
    desktop.announce(QStringLiteral("PDF saved"));
    EXPECT_EQ(label.text(), QStringLiteral("PDF saved"));
    EXPECT_EQ(desktop.announcements(), QStringList{QStringLiteral("PDF saved")});
}

// The shown text goes after a while, each announcement in turn; what was announced stays
// recorded.
TEST(QtDesktopRules, AnnouncementsLeaveTheStatusBarAfterAWhile) {
    QtDesktop desktop(std::chrono::milliseconds(30));
    QLabel label;
    desktop.setAnnouncementLabel(&label);
    for (const QString& message : {QStringLiteral("ZIP saved"), QStringLiteral("Template saved")}) {
        desktop.announce(message);
        EXPECT_EQ(label.text(), message);
        EXPECT_TRUE(waitUntil([&] { return label.text().isEmpty(); }, 5000)) << message.toStdString();
    }
    EXPECT_EQ(desktop.announcements(), (QStringList{QStringLiteral("ZIP saved"), QStringLiteral("Template saved")}));
}

}  // namespace
}  // namespace lumograph::ui::testing

namespace lumograph::ui::testing {
namespace {

// Runs the application's event loop for `ms`, as the running program does.
void runLoop(int ms) {
    QTimer::singleShot(ms, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST(Lifecycle, ClosingTheLastWindowQuits) {
    ShellFixture shell;
    shell.app->openSettings();
    ASSERT_TRUE(shell.app->settingsWindow()->isVisible());
    QTimer::singleShot(0, [&] { shell.window().close(); });
    runLoop(200);
    EXPECT_EQ(shell.quits, 0);  // the Settings window is still open
    QTimer::singleShot(0, [&] { shell.app->settingsWindow()->close(); });
    runLoop(200);
    EXPECT_EQ(shell.quits, 1);
}

// The Settings window opened wherever a new window goes (a corner of the screen): it
// opens centred over the main window, and where the user left it while it stays open.
TEST(Lifecycle, TheSettingsWindowOpensOverTheMainWindow) {
    ShellFixture shell;
    QWidget& main = shell.window();
    ASSERT_TRUE(main.isVisible());
    main.setGeometry(QRect(QPoint(40, 60), main.size()));
    spin(1);
    shell.model().openSettings(QStringLiteral("privacy"));
    QWidget* settings = shell.app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isVisible());
    EXPECT_LE(std::abs(settings->frameGeometry().center().x() - main.frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(settings->frameGeometry().center().y() - main.frameGeometry().center().y()), 1);
    const QPoint moved = settings->pos() + QPoint(30, 20);
    settings->move(moved);
    shell.model().openSettings(QStringLiteral("more"));
    EXPECT_EQ(settings->pos(), moved) << "an open window stays where the user put it";
}

TEST(Lifecycle, EachSettingsRequestPresentsTheSettingsWindow) {
    ShellFixture shell;
    EXPECT_EQ(shell.app->settingsWindow(), nullptr);  // made on first use
    shell.model().openSettings(QStringLiteral("more"));
    ASSERT_NE(shell.app->settingsWindow(), nullptr);
    QWidget* settings = shell.app->settingsWindow();
    EXPECT_TRUE(settings->isVisible());
    settings->close();
    shell.model().openSettings(QStringLiteral("privacy"));
    EXPECT_EQ(shell.app->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());
}

}  // namespace
}  // namespace lumograph::ui::testing
