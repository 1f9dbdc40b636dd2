#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "sidelist/list/more_apps_config.h"

#include "view_factory.h"


class QWidget;

namespace lumograph::app {
class AppModel;
class Desktop;
class Geocoder;
class PictureFileDialog;
}  // namespace lumograph::app

namespace lumograph::ui {

class AppCommands;
class MainWindow;
class ModalPresenter;
class QtDesktop;
class SingleInstance;

// The running application: the one model, the main window with its menus and presenter,
// the Settings window (made on first use), and the application's events: start-up, files
// handed over by another launch, quitting.
//
// Start-up (start()): the storage folder is locked, the main window shows (at the size and
// place it was closed with, where that still fits a screen), then the stored
// report is loaded, then the files given on the command line are imported (after the
// load, so the load does not replace them), then the update machinery starts.
//
// Quitting (requestQuit(): the Quit command, the last window closing, SIGTERM, SIGINT,
// SIGHUP): the copy stops taking files from other launches first, then the report is
// written at once; when that fails the user sees why and chooses to try again or to quit
// anyway. A signal that comes while that choice is open quits anyway: the change could
// not be written, and a logout cannot wait for an answer. The main window's size and
// place are kept on the way out, and an export still running is cancelled; then the event
// loop ends, whatever windows are open (a sheet waiting for its export to stop does not
// hold the quit back). A session logout writes the report too. The quit signals before
// start() (while the launch waits for the copy that holds the storage folder, or main()
// shows an alert of its own) end whatever loop is running, the wait's or the alert's, so
// that main() returns. Once the quit is decided, and when this object is gone, the
// signals take their default action again, so nothing left running can keep the process.
//
// Threads: main thread only; the quit signals are held for it (QuitSignals) and taken
// there.
class LumographApp : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The storage folder; empty: the user's data folder + "/Lumograph".
        QString storageRoot;
        ViewFactory views;
        // Starts the update machinery (after the load), and "Check for Updates…".
        std::function<void()> startUpdates;
        std::function<void()> checkForUpdates;
        // Ends the event loop; empty: QCoreApplication::quit().
        std::function<void()> quit;
        // Whether SIGTERM, SIGINT and SIGHUP quit the application.
        bool handleSignals = true;
        // The desktop the model uses; null: the Qt one.
        std::shared_ptr<app::Desktop> desktop;
        // The street-address service; null: the configured Nominatim-compatible one.
        std::shared_ptr<app::Geocoder> geocoder;
        // The other-apps list of the Settings window; unset: the application's own.
        std::optional<sidelist::MoreAppsConfig> moreApps;
    };

    explicit LumographApp(Options options);
    ~LumographApp() override;

    // Shows the main window, then loads, imports `paths` and starts the updates.
    void start(const QStringList& paths);
    // Files and folders opened with the application: imported now, or after the load.
    void openFiles(const QStringList& paths);
    // Another launch: the main window shows again and comes forward; its files are opened.
    void activate(const QStringList& paths);
    // Takes the files other launches hand to `instance` (activate()), once the stored
    // report is loaded and until quitting begins; quitting first stops `instance`, so that
    // a launch meanwhile is not confirmed and opens its files itself once this copy is
    // gone. `instance` may outlive this object.
    void receiveHandOvers(SingleInstance& instance);
    // Whether a hand-over is taken now. A quit signal already come is handled first: a
    // copy woken with both (SIGTERM, then SIGCONT) quits instead of taking files it would
    // drop.
    bool takesHandOvers();

    void requestQuit();
    void openSettings();
    void showAbout();

    bool loaded() const { return loaded_; }
    app::AppModel& model() { return *model_; }
    MainWindow& mainWindow() { return *window_; }
    AppCommands& commands() { return *commands_; }
    ModalPresenter& presenter() { return *presenter_; }
    QWidget* settingsWindow() const { return settings_; }
    // The dialog asking what to do after a failed save at quit, while it is open.
    QMessageBox* saveFailedDialog() const { return saveFailed_; }

Q_SIGNALS:
    // Quitting has begun (the first step of requestQuit()): it does not turn back.
    void quitBegan();

private:
    void load();
    // Marks quitting as begun, once.
    void beginQuit();
    void finishQuit();
    // Handles a quit signal that came and was not handled yet.
    void takeQuitSignal();
    // Holds the quit signals for the main thread and takes each as it comes.
    void watchQuitSignals();
    // A quit asked for by a quit signal.
    void quitOnSignal();

    Options options_;
    std::shared_ptr<QtDesktop> qtDesktop_;
    std::shared_ptr<app::PictureFileDialog> pictureDialog_;
    std::unique_ptr<app::AppModel> model_;
    std::unique_ptr<MainWindow> window_;
    AppCommands* commands_ = nullptr;
    ModalPresenter* presenter_ = nullptr;
    QPointer<QWidget> settings_;
    QPointer<QMessageBox> saveFailed_;
    QStringList pending_;
    bool started_ = false;
    bool loaded_ = false;
    bool saved_ = false;
    bool quitting_ = false;
};

}  // namespace lumograph::ui
