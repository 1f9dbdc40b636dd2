#include "lumograph_app.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include "about_box.h"
#include "app_commands.h"
#include "app_model.h"
#include "nominatim_geocoder.h"
#include "file_photo_picker.h"
#include "import/picture_file_dialog.h"
#include "main_window.h"
#include "modal_presenter.h"
#include "qt_desktop.h"
#include "quit_signals.h"
#include "settings/bring_forward.h"
#include "settings/more_apps_view.h"
#include "settings/more_apps_window.h"
#include "settings/settings_window.h"
#include "single_instance.h"
#include "window_placement.h"

namespace lumograph::ui {

using app::AppModel;

LumographApp::LumographApp(Options options) : options_(std::move(options)) {
    std::shared_ptr<app::Desktop> desktop = options_.desktop;
    if (!desktop) {
        qtDesktop_ = std::make_shared<QtDesktop>();
        desktop = qtDesktop_;
    }
    pictureDialog_ = std::make_shared<app::PictureFileDialog>();

    AppModel::Options modelOptions;
    modelOptions.storageRoot = options_.storageRoot;
    modelOptions.persist = true;
    modelOptions.desktop = desktop;
    modelOptions.photoPicker = std::make_shared<app::FilePhotoPicker>(pictureDialog_);
    modelOptions.geocoder = options_.geocoder ? options_.geocoder : std::make_shared<app::NominatimGeocoder>();
    model_ = std::make_unique<AppModel>(modelOptions);

    window_ = std::make_unique<MainWindow>(*model_, options_.views);
    if (qtDesktop_) {
        qtDesktop_->setWindow(window_.get());
        qtDesktop_->setAnnouncementLabel(window_->announcementLabel());
    }
    pictureDialog_->setWindow(window_.get());

    AppCommands::Hooks hooks;
    hooks.about = [this] { showAbout(); };
    hooks.checkForUpdates = [this] {
        if (options_.checkForUpdates) options_.checkForUpdates();
    };
    hooks.moreApps = [this] {
        if (options_.views.moreAppsWindow)
            options_.views.moreAppsWindow();
        else
            showMoreAppsWindow();
    };
    hooks.settings = [this] { openSettings(); };
    hooks.quit = [this] { requestQuit(); };
    commands_ = new AppCommands(*model_, *window_, hooks);
    presenter_ = new ModalPresenter(*model_, *window_, options_.views);

    connect(model_.get(), &AppModel::settingsRequestChanged, this, &LumographApp::openSettings);

    // The application ends through requestQuit(), so that a failed save can be answered.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        gui->setQuitOnLastWindowClosed(false);
        connect(gui, &QGuiApplication::lastWindowClosed, this, &LumographApp::requestQuit);
#ifndef QT_NO_SESSIONMANAGER
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { model_->saveReport(); });
#endif
    }
    // The last word: whatever ended the loop, the report is written.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (!saved_ && loaded_) model_->saveReport();
    });
    if (options_.handleSignals) watchQuitSignals();
}

LumographApp::~LumographApp() {
    // Nobody takes the quit signals once this object is gone.
    if (options_.handleSignals) QuitSignals::release();
    if (settings_) delete settings_.data();
    window_.reset();
}

void LumographApp::start(const QStringList& paths) {
    started_ = true;
    pending_ << paths;
    window_->restorePlacement();
    window_->show();
    // The window first, then the stored report.
    QTimer::singleShot(0, this, [this] { load(); });
}

void LumographApp::load() {
    if (loaded_) return;
    model_->load();
    loaded_ = true;
    if (!pending_.isEmpty()) {
        const QStringList paths = pending_;
        pending_.clear();
        model_->importURLs(paths);
    }
    if (options_.startUpdates) options_.startUpdates();
}

void LumographApp::openFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (!loaded_) {
        pending_ << paths;
        return;
    }
    model_->importURLs(paths);
}

void LumographApp::activate(const QStringList& paths) {
    bringForward(*window_);
    openFiles(paths);
}

void LumographApp::receiveHandOvers(SingleInstance& instance) {
    connect(&instance, &SingleInstance::activated, this, &LumographApp::activate);
    connect(this, &LumographApp::quitBegan, &instance, &SingleInstance::close);
    instance.setAccepting([app = QPointer<LumographApp>(this)] { return app && app->takesHandOvers(); });
}

bool LumographApp::takesHandOvers() {
    takeQuitSignal();
    // Before the load they would wait in `pending_`, and a quit then would drop them.
    return loaded_ && !quitting_;
}

void LumographApp::openSettings() {
    if (!settings_) {
        QWidget* made = options_.views.settingsWindow ? options_.views.settingsWindow(*model_, nullptr) : nullptr;
        settings_ = made ? made : new SettingsWindow(options_.moreApps.value_or(MoreAppsView::config()));
    }
    // Opened over the main window rather than wherever the window manager puts a new
    // window (a corner of the screen); where it was left while it stays open.
    if (!settings_->isVisible() && window_->isVisible()) {
        // The window manager frames it as it framed the main window.
        const QMargins frame = window_->windowHandle() != nullptr ? window_->windowHandle()->frameMargins() : QMargins();
        settings_->setGeometry(WindowPlacement::over(window_->frameGeometry(), settings_->size(), frame,
                                                     window_->screen()->availableGeometry()));
    }
    if (auto* settings = qobject_cast<SettingsWindow*>(settings_.data())) {
        settings->present();
        return;
    }
    bringForward(*settings_);
}

void LumographApp::showAbout() {
    if (model_->desktop()) model_->desktop()->activate();
    AboutBox::show(window_.get());
}

void LumographApp::beginQuit() {
    if (quitting_) return;
    quitting_ = true;
    Q_EMIT quitBegan();
}

void LumographApp::requestQuit() {
    beginQuit();
    if (saved_ || saveFailed_) return;
    if (!loaded_ || model_->saveReport()) {
        finishQuit();
        return;
    }
    // The report could not be written: say why, and let the user try again or leave.
    const QString reason = model_->error().value_or(QString());
    model_->setError(std::nullopt);
    auto* box = new QMessageBox(window_->isVisible() ? window_.get() : nullptr);
    saveFailed_ = box;
    box->setObjectName(QStringLiteral("saveFailed"));
    box->setWindowTitle(QStringLiteral("Lumograph"));
    box->setIcon(QMessageBox::Warning);
    box->setText(ModalPresenter::errorTitle);
    box->setInformativeText(reason);
    QPushButton* retry = box->addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
    retry->setObjectName(QStringLiteral("retry"));
    QPushButton* quit = box->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    box->setDefaultButton(retry);
    box->setEscapeButton(retry);
    ModalPresenter::makePlain(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* button) {
        saveFailed_ = nullptr;
        if (button == quit) {
            QTimer::singleShot(0, this, [this] { finishQuit(); });
        } else {
            QTimer::singleShot(0, this, [this] { requestQuit(); });
        }
    });
    box->open();
}

void LumographApp::quitOnSignal() {
    if (saveFailed_) {
        // The report could not be written and the user was asked what to do: a signal
        // cannot wait for the answer, and trying again would fail as before.
        QMessageBox* box = saveFailed_;
        saveFailed_ = nullptr;
        box->close();
        finishQuit();
        return;
    }
    requestQuit();
}

void LumographApp::finishQuit() {
    beginQuit();
    saved_ = true;
    if (options_.handleSignals) QuitSignals::release();
    // An export still running stops as its sheet's Cancel stops it, its partial file gone,
    // so that the process ends now instead of writing on with no window to say so.
    model_->cancelExport();
    // A window never shown (main() showed an alert of its own instead) has no place to keep.
    if (started_) window_->keepPlacement();
    if (options_.quit) {
        options_.quit();
        return;
    }
    // Every loop ends, whatever windows are open. QCoreApplication::quit() would first ask
    // each window to close and give the quit up when one refuses, as the export sheet does
    // while its export stops. Before start() the application's own loop has not begun:
    // this ends the loop that runs (an alert's) and main() returns.
    QCoreApplication::exit(started_ ? 0 : 1);
}

void LumographApp::takeQuitSignal() {
    if (options_.handleSignals && QuitSignals::take()) quitOnSignal();
}

void LumographApp::watchQuitSignals() {
    if (!QuitSignals::hold()) return;
    auto* notifier = new QSocketNotifier(QuitSignals::descriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &LumographApp::takeQuitSignal);
}

}  // namespace lumograph::ui
