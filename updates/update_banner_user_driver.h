#pragma once

#include "updates/banner/update_banner.h"
#include "updates/banner/update_banner_choice.h"
#include "updates/framework/user_driver.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace lumograph {

// The application's user driver. It forwards every callback of the updater unchanged to
// the standard driver (plain dialogs), except that an ordinary update found by a
// scheduled check, while a window can take the bar, is shown in the in-window update bar
// and its reply held until the user answers there. After "Install" in the bar, the
// standard driver's download, extraction and ready-to-install windows are centred on the
// window the bar was in.
//
// Threading: main thread only, like the updater that calls it and the bar that answers.
class UpdateBannerUserDriver final : public QObject, public updates::UserDriver {
    Q_OBJECT

public:
    // What the driver asks of the windows and of the running build. Unset functions use
    // the bar's host (target window, centring) and the application's version.
    struct Environment {
        std::function<bool()> hasTargetWindow;
        std::function<void(const QRect&)> centerUpdaterWindows;
        std::function<QString()> currentVersion;
    };

    // A found update waiting for the user's answer in the bar.
    struct HeldRequest {
        updates::UpdateItem item;
        updates::UserUpdateState state;
        updates::UpdateReply reply;
    };

    UpdateBannerUserDriver(std::unique_ptr<updates::UserDriver> standard, UpdateBanner& banner,
                           Environment environment = {}, QObject* parent = nullptr);
    ~UpdateBannerUserDriver() override;

    void presentFoundUpdate(const updates::UpdateItem& item, const updates::UserUpdateState& state,
                            updates::UpdateReply reply);
    UpdateBanner::Offer makeOffer(const updates::UpdateItem& item,
                                  const updates::UserUpdateState& state) const;
    void handle(UpdateBannerChoice choice);
    void focusUpdate();
    void dismissInstallation();

    updates::UserDriver& standard() { return *standard_; }
    UpdateBanner& banner() { return banner_; }
    const std::optional<QRect>& installFrame() const { return installFrame_; }
    bool isHolding() const { return held_.has_value(); }

    // The updater's callbacks.
    void showUpdatePermissionRequest(const updates::UpdatePermissionRequest& request,
                                     updates::PermissionReply reply) override;
    void showUserInitiatedUpdateCheck(updates::CancelFunction cancel) override;
    void showUpdateFound(const updates::UpdateItem& item, const updates::UserUpdateState& state,
                         updates::UpdateReply reply) override;
    void showUpdateReleaseNotes(const QByteArray& data) override;
    void showUpdateReleaseNotesFailedToDownload(const updates::UpdateError& error) override;
    void showUpdateNotFound(const updates::UpdateError& error,
                            updates::AcknowledgeFunction acknowledge) override;
    void showUpdaterError(const updates::UpdateError& error,
                          updates::AcknowledgeFunction acknowledge) override;
    void showDownloadInitiated(updates::CancelFunction cancel) override;
    void showDownloadDidReceiveExpectedContentLength(qint64 expectedLength) override;
    void showDownloadDidReceiveData(qint64 length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double progress) override;
    void showReadyToInstallAndRelaunch(updates::UpdateReply reply) override;
    void showInstallingUpdate(bool applicationTerminated,
                              updates::RetryFunction retryTerminatingApplication) override;
    void showUpdateInstalledAndRelaunched(bool relaunched,
                                          updates::AcknowledgeFunction acknowledge) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;

private:
    void centerOnInstallFrame();

    std::unique_ptr<updates::UserDriver> standard_;
    UpdateBanner& banner_;
    std::optional<QRect> installFrame_;
    std::optional<HeldRequest> held_;
    Environment environment_;
};

}  // namespace lumograph
