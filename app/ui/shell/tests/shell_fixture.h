#pragma once

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QDialog>
#include <QMenuBar>

#include <filesystem>
#include <memory>

#include "app_commands.h"
#include "app_model.h"
#include "lumograph/json/json_codec.h"
#include "lumograph_app.h"
#include "main_window.h"
#include "modal_presenter.h"
#include "qt/qt_test_support.h"
#include "no_address_geocoder.h"
#include "recording_desktop.h"
#include "support/report_fixtures.h"
#include "support/scratch_files.h"

namespace lumograph::ui::testing {

using namespace lumograph::testing;
using app::testing::RecordingDesktop;

// The running application on a scratch storage folder with a recording desktop; hooks
// are counted instead of run.
struct ShellFixture {
    TemporaryDirectory scratch;
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    int quits = 0;
    int updateStarts = 0;
    int updateChecks = 0;
    int moreApps = 0;
    ViewFactory views;
    std::unique_ptr<LumographApp> app;

    explicit ShellFixture(bool startNow = true) {
        if (startNow) start();
    }
    ~ShellFixture() {
        app.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
        spin(1);
        // The next test's window opens as a first one, not where this one's quit left it.
        QSettings().remove(QString::fromLatin1(MainWindow::placementKey));
    }

    QString root() const { return QString::fromStdString((scratch.path() / "Lumograph").string()); }
    std::filesystem::path path(const std::string& name) const { return scratch.path() / "Lumograph" / name; }

    // The application's options in a test: the scratch storage folder, the recording
    // desktop, and quits, update calls and the other-apps window counted; no network (the
    // map service finds no address, the other-apps list keeps what it has on disk).
    LumographApp::Options appOptions() {
        LumographApp::Options options;
        options.storageRoot = root();
        options.views = views;
        options.desktop = desktop;
        options.handleSignals = false;
        options.quit = [this] { ++quits; };
        options.startUpdates = [this] { ++updateStarts; };
        options.checkForUpdates = [this] { ++updateChecks; };
        options.views.moreAppsWindow = [this] { ++moreApps; };
        options.geocoder = std::make_shared<app::testing::NoAddressGeocoder>();
        options.moreApps = sidelist::MoreAppsConfig::make(QStringLiteral("lumograph"), std::nullopt, true,
                                                          std::nullopt, false);
        return options;
    }

    void start(const QStringList& paths = {}) {
        app.reset();
        app = std::make_unique<LumographApp>(appOptions());
        app->start(paths);
        waitUntil([this] { return app->loaded(); });
    }

    app::AppModel& model() { return app->model(); }
    MainWindow& window() { return app->mainWindow(); }
    QAction* action(const char* name) { return window().menuBar()->findChild<QAction*>(QString::fromLatin1(name)); }
    template <class T = QWidget>
    T* control(const char* name) {
        return window().findChild<T*>(QString::fromLatin1(name));
    }

    // A report of `count` photos in one section; nothing focused or selected.
    void usePhotos(int count) {
        Report report = Report::make({}, {testSection(1000, "Photos")});
        for (int i = 1; i <= count; ++i) report.photos.push_back(testPhoto(i, 1000));
        model().setReport(report);
        model().setFocusID(std::nullopt);
        model().setSelection({});
    }
    Uuid photoID(int index) const { return app->model().report().photos.at(static_cast<std::size_t>(index)).id; }

    // Closes whatever the presenter shows, clearing every flag.
    void closeAll() {
        model().setExportShown(false);
        model().setTemplatesShown(false);
        model().setSectionsShown(false);
        model().setError(std::nullopt);
        model().setNotice(std::nullopt);
        model().setNewReportConfirm(false);
        model().setRemoveConfirm(std::nullopt);
        if (model().photosPickerShown()) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("pictureDialog") && widget->isVisible())
                    static_cast<QDialog*>(widget)->reject();
            waitUntil([this] { return !model().photosPickerShown(); }, 2000);
        }
        spin(1);
    }
};

}  // namespace lumograph::ui::testing
