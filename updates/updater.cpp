/*
 * Runs the user's update command: it probes the feed address first, then either hands over to the
 * banner controller or shows an alert of its own. checkForUpdates() starts probeFeed(),
 * outcomeForStatus() turns the HTTP status into a three-way outcome, and reportProbeResult() acts
 * on it. The checking_ flag spans that path, set before the probe and cleared when its result
 * arrives. The shared instance is assembled once from the stored environment, so
 * setSharedEnvironment() has to come before the first shared().
 */
#include "updates/updater.h"

#include "updates/banner/update_banner.h"

#include "net/http_fetch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace lumograph {

namespace {

// A function-local static is built on first use, so the environment can be set during startup
// without depending on the order of global initialisation.
Updater::Environment& sharedEnvironment() {
    static Updater::Environment environment;
    return environment;
}

// Empty texts are left unset because appName() takes a present but empty text as given and would
// not fall back.
UpdaterAppInfo defaultAppInfo() {
    UpdaterAppInfo info;
    // The display name belongs to QGuiApplication, so it is read only when the running application
    // is one.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QString displayName = QGuiApplication::applicationDisplayName();
        if (!displayName.isEmpty()) info.displayName = displayName;
    }
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty()) info.name = name;
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty()) info.version = version;
    return info;
}


}  // namespace

void Updater::setSharedEnvironment(Environment environment) {
    sharedEnvironment() = std::move(environment);
}

Updater& Updater::shared() {
    // The initialiser runs once; a later setSharedEnvironment() changes the stored value but not
    // this instance.
    static Updater* instance = [] {
        const Environment& environment = sharedEnvironment();
        // A supplied appInfo replaces the defaults as a whole, not field by field: one with only a
        // name leaves the version unset.
        const UpdaterAppInfo info = environment.appInfo.value_or(defaultAppInfo());
        UpdateBannerController::Hooks hooks = environment.controllerHooks;
        // The updater names the application and compares versions like the command does.
        if (hooks.updater.appName.isEmpty())
            hooks.updater.appName = info.displayName.value_or(info.name.value_or(QStringLiteral("Lumograph")));
        if (hooks.updater.currentVersion.isEmpty()) hooks.updater.currentVersion = info.version.value_or(QString());
        // Installed before the controller is built, since building it starts the updater, which
        // may bring up the bar.
        if (environment.announce) UpdateBanner::shared().setAnnounceFunction(environment.announce);
        auto controller = std::make_unique<UpdateBannerController>(true, UpdateBanner::shared(), hooks);
        // Lives for the whole process: never released.
        return new Updater(std::move(controller), info, environment.showAlert);
    }();
    return *instance;
}

Updater::Updater(std::unique_ptr<UpdateBannerController> controller, UpdaterAppInfo appInfo,
                 AlertFunction showAlert, int probeTimeout, QObject* parent)
    : QObject(parent),
      controller_(std::move(controller)),
      appInfo_(std::move(appInfo)),
      showAlert_(std::move(showAlert)),
      probeTimeout_(probeTimeout) {}

Updater::~Updater() = default;

void Updater::checkForUpdates() {
    if (checking_) return;
    const std::optional<QUrl> feed = controller_->updater().feedUrl();
    // Without a feed address there is nothing to probe, so the controller takes over at once and
    // checking_ stays false.
    if (!feed) {
        controller_->checkForUpdates();
        return;
    }
    // Set before the probe starts; reportProbeResult() is what clears it, so each probe has to end
    // there or further commands stay ignored.
    checking_ = true;
    QPointer<Updater> self(this);
    probeFeed(this, *feed, probeTimeout_, [self](ProbeOutcome outcome) {
        if (self) self->reportProbeResult(outcome);
    });
}

Updater::ProbeOutcome Updater::outcomeForStatus(int status) {
    // 405 and 501 mean the server refuses the HEAD method, which still shows that it answers. So
    // 204 and 405 give false, 404 gives true, and 302 or 500 gives no outcome.
    if ((status >= 200 && status <= 299) || status == 405 || status == 501) return false;
    if (status == 404 || status == 410) return true;
    return std::nullopt;
}

void Updater::probeFeed(QObject* context, const QUrl& url, int timeoutMs, std::function<void(ProbeOutcome)> done) {
    net::HttpFetch::Options options;
    options.method = net::HttpFetch::Method::head;
    options.totalTimeout = std::chrono::milliseconds(timeoutMs);
    // The idle limit equals the total one, so a slow but silent server is not cut off before the
    // full deadline.
    options.idleTimeout = std::chrono::milliseconds(timeoutMs);
    auto* request = new net::HttpFetch(url, options, context);
    QObject::connect(request, &net::HttpFetch::finished, context,
                     [request, done = std::move(done)](const net::HttpFetch::Result& result) {
                         // Deletion is deferred because this runs inside the request's own signal.
                         request->deleteLater();
                         // A request without a status never reached an HTTP server (refused,
                         // timed out, not HTTP); a status with a failure after it (a head too
                         // large) is no answer either.
                         if (result.failure || result.status == 0) {
                             done(std::nullopt);
                             return;
                         }
                         done(outcomeForStatus(result.status));
                     });
    request->start();
}

void Updater::reportProbeResult(ProbeOutcome outcome) {
    // Cleared before anything is shown or started, so the next command is accepted whichever
    // branch follows.
    checking_ = false;
    if (!outcome) {
        showAlert(tr("Couldn’t check for updates"),
                  tr("Check your internet connection and try again. %1 also checks on its own "
                     "about once a day.")
                      .arg(appName()));
        return;
    }
    // The outcome is tested in two steps: the check above asks whether there is one, and the
    // dereference here reads it. False means the feed answered, so the real check can run.
    if (!*outcome) {
        controller_->checkForUpdates();
        return;
    }
    showAlert(tr("You’re up to date"),
              tr("%1 %2 is the newest version. %1 checks for updates on its own and will let you "
                 "know when there’s a new one.")
                  .arg(appName(), appVersion()));
}

QString Updater::appName() const {
    if (appInfo_.displayName) return *appInfo_.displayName;
    if (appInfo_.name) return *appInfo_.name;
    return tr("This app");
}

QString Updater::appVersion() const { return appInfo_.version.value_or(QString()); }

void Updater::showAlert(const QString& title, const QString& text) {
    if (showAlert_) {
        showAlert_(title, text);
        return;
    }
    showModalAlert(title, text);
}

// The box has no parent and frees itself only on closing, so a caller that never shows it must
// delete it. The title doubles as the main text, which keeps it readable on platforms that hide
// message box titles.
QMessageBox* Updater::makeAlert(const QString& title, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, title, title, QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("updateCheckAlert"));
    box->setTextFormat(Qt::PlainText);
    // Must come before the label lookup below: QMessageBox creates the informative label when it
    // receives a non-empty text. With an empty one the lookup gives null and is skipped.
    box->setInformativeText(text);
    // The informative label guesses rich text even when the main text is plain.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->addButton(tr("OK"), QMessageBox::AcceptRole);
    // Modal to the whole application: no further command reaches the updater while it shows.
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void Updater::showModalAlert(const QString& title, const QString& text) {
    // Bring the application to the front: its active window, else its first visible one.
    QWidget* front = QApplication::activeWindow();
    // The search stops at once if an active window was found. With no visible window, front stays
    // null and the alert appears alone.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (front) break;
        if (window->isVisible() && window->isWindow()) front = window;
    }
    if (front) {
        front->raise();
        front->activateWindow();
    }
    // Shown last, after the raise, so that the raised window does not cover the alert.
    makeAlert(title, text)->show();
}

}  // namespace lumograph
