#pragma once

#include "updates/framework/update_error.h"
#include "updates/framework/update_item.h"
#include "updates/framework/user_update_state.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace lumograph::updates {

// The user's answer to a found update or to "ready to install".
enum class UpdateChoice { skip, install, dismiss };

// Asked once, before the first scheduled check.
struct UpdatePermissionRequest {
    QString appName;

    friend bool operator==(const UpdatePermissionRequest&, const UpdatePermissionRequest&) = default;
};

struct UpdatePermissionResponse {
    bool automaticChecks = false;

    friend bool operator==(const UpdatePermissionResponse&, const UpdatePermissionResponse&) = default;
};

using UpdateReply = std::function<void(UpdateChoice)>;
using PermissionReply = std::function<void(UpdatePermissionResponse)>;
using CancelFunction = std::function<void()>;
using AcknowledgeFunction = std::function<void()>;
using RetryFunction = std::function<void()>;

// Everything the updater has to say to the user goes through one of these seventeen
// callbacks. The updater calls them on the main thread only. Reply, cancel, acknowledge
// and retry functions may be called later (on the main thread) or never; each takes
// effect at most once, and one that belongs to an update session the updater has since
// ended does nothing.
class UserDriver {
public:
    virtual ~UserDriver() = default;

    // Whether the updater may check on its own about once a day.
    virtual void showUpdatePermissionRequest(const UpdatePermissionRequest& request,
                                             PermissionReply reply) = 0;
    // A check the user asked for has started; `cancel` stops it.
    virtual void showUserInitiatedUpdateCheck(CancelFunction cancel) = 0;
    // A newer release was found; exactly one answer is expected.
    virtual void showUpdateFound(const UpdateItem& item, const UserUpdateState& state,
                                 UpdateReply reply) = 0;
    virtual void showUpdateReleaseNotes(const QByteArray& data) = 0;
    virtual void showUpdateReleaseNotesFailedToDownload(const UpdateError& error) = 0;
    // Only user-initiated checks report that nothing newer exists.
    virtual void showUpdateNotFound(const UpdateError& error, AcknowledgeFunction acknowledge) = 0;
    virtual void showUpdaterError(const UpdateError& error, AcknowledgeFunction acknowledge) = 0;
    virtual void showDownloadInitiated(CancelFunction cancel) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(qint64 expectedLength) = 0;
    virtual void showDownloadDidReceiveData(qint64 length) = 0;
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showExtractionReceivedProgress(double progress) = 0;
    // `reply` with install replaces the program and restarts it; skip or dismiss keep
    // the downloaded update for later.
    virtual void showReadyToInstallAndRelaunch(UpdateReply reply) = 0;
    virtual void showInstallingUpdate(bool applicationTerminated, RetryFunction retryTerminatingApplication) = 0;
    virtual void showUpdateInstalledAndRelaunched(bool relaunched, AcknowledgeFunction acknowledge) = 0;
    // Bring the update's window to the front.
    virtual void showUpdateInFocus() = 0;
    // The updater has ended the update session: close whatever shows it, answer nothing.
    virtual void dismissUpdateInstallation() = 0;
};

}  // namespace lumograph::updates
