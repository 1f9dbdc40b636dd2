/*
 * Decides, for each update the updater reports, whether the in-window bar or the standard dialogs
 * ask the user, and keeps the updater's reply until the bar answers. A found update enters through
 * presentFoundUpdate(); on the bar route the request goes into held_, makeOffer() builds what the
 * bar shows, and the answer comes back through handle(), which empties held_ and passes the reply
 * on. held_ also steers focusUpdate() and dismissInstallation(), which deal with the bar first
 * while a request waits. An install answer leaves the bar's frame in installFrame_, and the later
 * download, extraction and ready callbacks use it to place the standard windows.
 */
#include "updates/update_banner_user_driver.h"

#include "updates/banner/update_banner_host.h"
#include "updates/banner/update_banner_logic.h"

#include <QCoreApplication>
#include <QPointer>

namespace lumograph {

using namespace updates;

namespace {

// Only https addresses from the feed are ever offered for opening.
std::optional<QUrl> httpsOnly(const std::optional<QUrl>& url) {
    if (url && url->isValid() && url->scheme() == QLatin1String("https") && !url->host().isEmpty())
        return url;
    return std::nullopt;
}

}  // namespace

// The standard driver must not be null, since the forwarding methods dereference it without a
// test. The banner is only referenced and has to outlive its use here. Filling the unset
// environment functions now lets later code call them directly; calling an empty std::function
// would throw.
UpdateBannerUserDriver::UpdateBannerUserDriver(std::unique_ptr<UserDriver> standard,
                                               UpdateBanner& banner, Environment environment,
                                               QObject* parent)
    : QObject(parent), standard_(std::move(standard)), banner_(banner),
      environment_(std::move(environment)) {
    // The default looks the window up on each call, so the answer reflects the windows open when
    // an update is found, not those at construction.
    if (!environment_.hasTargetWindow)
        environment_.hasTargetWindow = [] { return UpdateBannerHost::targetWindow() != nullptr; };
    if (!environment_.centerUpdaterWindows)
        environment_.centerUpdaterWindows = [](const QRect& frame) {
            UpdateBannerHost::centerUpdaterWindows(frame);
        };
    if (!environment_.currentVersion)
        environment_.currentVersion = [] { return QCoreApplication::applicationVersion(); };
}

UpdateBannerUserDriver::~UpdateBannerUserDriver() = default;

void UpdateBannerUserDriver::presentFoundUpdate(const UpdateItem& item, const UserUpdateState& state,
                                                UpdateReply reply) {
    // A bar that does not attach to windows needs no target, so the environment is not asked in
    // that case.
    const bool hasWindow = !banner_.attachesToWindows() || environment_.hasTargetWindow();
    const UpdateBannerRoute route =
        UpdateBannerLogic::route(state.userInitiated, item.isCritical, item.isInformationOnly,
                                 banner_.isEnabled(), hasWindow);
    if (route == UpdateBannerRoute::standard) {
        // Only a check the user did not start sets the badge; someone who asked is already waiting
        // for the dialog.
        if (!state.userInitiated) banner_.setDockBadge();
        standard_->showUpdateFound(item, state, std::move(reply));
        return;
    }
    // A request already held is dropped without a reply.
    held_ = HeldRequest{item, state, std::move(reply)};
    // The request is stored before the bar is presented because handle() ignores an answer when
    // nothing is held. The bar works from this offer, while item, state and reply stay in held_
    // for the full-window choice.
    const UpdateBanner::Offer offer = makeOffer(item, state);
    // The bar keeps the callback and may outlive this driver; the guarded pointer then turns a
    // late answer into a no-op.
    QPointer<UpdateBannerUserDriver> self(this);
    banner_.present(offer, [self](UpdateBannerChoice choice) {
        if (self) self->handle(choice);
    });
}

UpdateBanner::Offer UpdateBannerUserDriver::makeOffer(const UpdateItem& item,
                                                      const UserUpdateState& state) const {
    UpdateBanner::Offer offer;
    offer.appName = UpdateBanner::appDisplayName();
    offer.version = item.displayVersion;
    offer.currentVersion = environment_.currentVersion();
    offer.notes = UpdateBannerLogic::plainText(item.releaseNotes, item.releaseNotesFormat);
    offer.notesURL = httpsOnly(item.releaseNotesUrl);
    // The full notes address is the fallback when the first one is absent or rejected. With an
    // http releaseNotesUrl and an https fullReleaseNotesUrl, the offer carries the second; if
    // neither passes, notesURL stays empty.
    if (!offer.notesURL) offer.notesURL = httpsOnly(item.fullReleaseNotesUrl);
    // A stage other than 1 or 2 is offered as not downloaded.
    switch (static_cast<int>(state.stage)) {
    case 1: offer.stage = UpdateBannerStage::downloaded; break;
    case 2: offer.stage = UpdateBannerStage::installing; break;
    default: offer.stage = UpdateBannerStage::notDownloaded; break;
    }
    return offer;
}

void UpdateBannerUserDriver::handle(UpdateBannerChoice choice) {
    // A second answer, or one arriving after dismissInstallation(), finds nothing held and is
    // ignored, so a reply runs at most once.
    if (!held_) return;
    // The request is taken out and held_ cleared before the reply runs, because the reply may call
    // back into this driver, which must no longer see a waiting request. The reset is needed since
    // a moved-from optional still counts as holding a value.
    HeldRequest request = std::move(*held_);
    held_.reset();
    switch (choice) {
    case UpdateBannerChoice::install:
        // Recorded before replying, as the reply may lead straight to showDownloadInitiated(),
        // which centres on this frame.
        installFrame_ = banner_.lastFrame();
        request.reply(UpdateChoice::install);
        break;
    case UpdateBannerChoice::later:
        installFrame_.reset();
        request.reply(UpdateChoice::dismiss);
        break;
    case UpdateBannerChoice::skip:
        installFrame_.reset();
        request.reply(UpdateChoice::skip);
        break;
    // The original reply moves on to the standard dialog unanswered, so the user still decides
    // there. The dialog is shown first and then brought into focus.
    case UpdateBannerChoice::showFullWindow:
        installFrame_.reset();
        standard_->showUpdateFound(request.item, request.state, std::move(request.reply));
        standard_->showUpdateInFocus();
        break;
    }
}

void UpdateBannerUserDriver::focusUpdate() {
    if (held_) {
        // The bar is told to end with the full-window choice instead of handle() being called from
        // here, so the bar takes part in the switch.
        banner_.finish(UpdateBannerChoice::showFullWindow);
        return;
    }
    standard_->showUpdateInFocus();
}

void UpdateBannerUserDriver::dismissInstallation() {
    if (held_) {
        // Dropped first, without calling the reply, so that an answer the bar might still give
        // while it is taken down is ignored by handle().
        held_.reset();
        banner_.setOffer(std::nullopt);
        banner_.setHandler({});
        banner_.host().uninstall();
        banner_.clearDockBadge();
    }
    // Forgetting the frame keeps the windows of a later update from being moved to where an
    // earlier bar stood.
    installFrame_.reset();
    banner_.clearDockBadge();
    standard_->dismissUpdateInstallation();
}

void UpdateBannerUserDriver::centerOnInstallFrame() {
    // The frame is not used up here, so one install answer serves the download, extraction and
    // ready windows in turn. Without a frame the standard windows stay where they are.
    if (installFrame_) environment_.centerUpdaterWindows(*installFrame_);
}

void UpdateBannerUserDriver::showUpdatePermissionRequest(const UpdatePermissionRequest& request,
                                                         PermissionReply reply) {
    standard_->showUpdatePermissionRequest(request, std::move(reply));
}

void UpdateBannerUserDriver::showUserInitiatedUpdateCheck(CancelFunction cancel) {
    standard_->showUserInitiatedUpdateCheck(std::move(cancel));
}

void UpdateBannerUserDriver::showUpdateFound(const UpdateItem& item, const UserUpdateState& state,
                                             UpdateReply reply) {
    presentFoundUpdate(item, state, std::move(reply));
}

void UpdateBannerUserDriver::showUpdateReleaseNotes(const QByteArray& data) {
    standard_->showUpdateReleaseNotes(data);
}

void UpdateBannerUserDriver::showUpdateReleaseNotesFailedToDownload(const UpdateError& error) {
    standard_->showUpdateReleaseNotesFailedToDownload(error);
}

void UpdateBannerUserDriver::showUpdateNotFound(const UpdateError& error,
                                                AcknowledgeFunction acknowledge) {
    standard_->showUpdateNotFound(error, std::move(acknowledge));
}

void UpdateBannerUserDriver::showUpdaterError(const UpdateError& error,
                                              AcknowledgeFunction acknowledge) {
    standard_->showUpdaterError(error, std::move(acknowledge));
}

void UpdateBannerUserDriver::showDownloadInitiated(CancelFunction cancel) {
    // The standard driver runs first so that its window can be there to centre; the extraction and
    // ready callbacks keep the same order.
    standard_->showDownloadInitiated(std::move(cancel));
    centerOnInstallFrame();
}

void UpdateBannerUserDriver::showDownloadDidReceiveExpectedContentLength(qint64 expectedLength) {
    standard_->showDownloadDidReceiveExpectedContentLength(expectedLength);
}

void UpdateBannerUserDriver::showDownloadDidReceiveData(qint64 length) {
    standard_->showDownloadDidReceiveData(length);
}

void UpdateBannerUserDriver::showDownloadDidStartExtractingUpdate() {
    standard_->showDownloadDidStartExtractingUpdate();
    centerOnInstallFrame();
}

void UpdateBannerUserDriver::showExtractionReceivedProgress(double progress) {
    standard_->showExtractionReceivedProgress(progress);
}

void UpdateBannerUserDriver::showReadyToInstallAndRelaunch(UpdateReply reply) {
    // This reply goes directly to the standard driver; it is never held for the bar, which only
    // asks about found updates.
    standard_->showReadyToInstallAndRelaunch(std::move(reply));
    centerOnInstallFrame();
}

void UpdateBannerUserDriver::showInstallingUpdate(bool applicationTerminated,
                                                  RetryFunction retryTerminatingApplication) {
    standard_->showInstallingUpdate(applicationTerminated, std::move(retryTerminatingApplication));
}

void UpdateBannerUserDriver::showUpdateInstalledAndRelaunched(bool relaunched,
                                                              AcknowledgeFunction acknowledge) {
    standard_->showUpdateInstalledAndRelaunched(relaunched, std::move(acknowledge));
}

void UpdateBannerUserDriver::showUpdateInFocus() { focusUpdate(); }

void UpdateBannerUserDriver::dismissUpdateInstallation() { dismissInstallation(); }

}  // namespace lumograph
