#pragma once

#include "updates/update_banner_controller.h"

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumograph {

// What the application tells the update check about itself. The name falls back from the
// display name to the plain name to "This app"; an empty text counts as given.
struct UpdaterAppInfo {
    std::optional<QString> displayName;
    std::optional<QString> name;
    std::optional<QString> version;

    friend bool operator==(const UpdaterAppInfo&, const UpdaterAppInfo&) = default;
};

// The application's entry into software updates: it owns the banner controller (which
// starts the updater) and carries out "Check for Updates…". Before a check the user asked
// for, it probes the feed with one HEAD request and answers a missing feed or a failed
// connection with its own alert; scheduled checks never pass through here. The probe ends
// within its deadline whatever the server does, and its connection closes when it ends.
//
// Threading: main thread only; the probe's result comes back to it through the event loop.
class Updater final : public QObject {
    Q_OBJECT

public:
    // The probe's outcome: false, the feed answered; true, the feed is not there; none,
    // the check could not be made.
    using ProbeOutcome = std::optional<bool>;
    using AlertFunction = std::function<void(const QString& title, const QString& text)>;

    // How the shared instance is made. Set before its first use; unset fields keep their
    // defaults (the application's name and version from QCoreApplication, a modal message
    // box, the real updater with the standard dialogs). The application gives the updater
    // its hooks here: `controllerHooks.updater.saveBeforeInstall` saves the report before an
    // install, `quit` ends the application after the new copy has started; `announce`, when
    // set, takes the update bar's announcement into the application's own announcements.
    struct Environment {
        std::optional<UpdaterAppInfo> appInfo;
        AlertFunction showAlert;
        UpdateBannerController::Hooks controllerHooks;
        std::function<void(const QString&)> announce;
    };
    static void setSharedEnvironment(Environment environment);
    // The single instance, made on first use; making it starts the updater.
    static Updater& shared();

    static constexpr int probeTimeoutMs = 15000;

    // `showAlert` replaces the modal alert (tests record instead). `probeTimeout` is the
    // HEAD request's deadline, counted from its start.
    Updater(std::unique_ptr<UpdateBannerController> controller, UpdaterAppInfo appInfo,
            AlertFunction showAlert = {}, int probeTimeout = probeTimeoutMs,
            QObject* parent = nullptr);
    ~Updater() override;

    // "Check for Updates…". A second command while a probe runs is ignored.
    void checkForUpdates();
    // One HEAD request to `url`, ended after `timeoutMs` in all; `done` gets the outcome
    // later on the thread of `context`, unless `context` is destroyed first.
    static void probeFeed(QObject* context, const QUrl& url, int timeoutMs, std::function<void(ProbeOutcome)> done);
    // Maps an HTTP status to the outcome: 200-299, 405 and 501 answered; 404 and 410 not
    // there; everything else none.
    static ProbeOutcome outcomeForStatus(int status);
    void reportProbeResult(ProbeOutcome outcome);

    QString appName() const;
    QString appVersion() const;
    void showAlert(const QString& title, const QString& text);

    bool checking() const { return checking_; }
    UpdateBannerController& controller() { return *controller_; }

    // The informational alert with plain texts, modal to the application, shown without
    // blocking; it deletes itself when closed.
    static void showModalAlert(const QString& title, const QString& text);
    static QMessageBox* makeAlert(const QString& title, const QString& text);

private:
    std::unique_ptr<UpdateBannerController> controller_;
    bool checking_ = false;
    UpdaterAppInfo appInfo_;
    AlertFunction showAlert_;
    int probeTimeout_;
};

}  // namespace lumograph
