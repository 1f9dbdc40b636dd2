#pragma once

#include "updates/framework/update_engine.h"
#include "updates/framework/user_driver.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace lumograph::updates {

// An updater for tests that does nothing on its own: it counts starts and checks, and
// sends any callback to its driver in any order, recording what comes back through the
// reply, cancel, acknowledge and retry functions it passed. Main thread only.
class FakeUpdateEngine final : public UpdateEngine {
public:
    explicit FakeUpdateEngine(UserDriver& driver) : driver_(driver) {}

    // Scripted answers of the UpdateEngine side.
    std::optional<QUrl> feed;
    std::optional<QString> startError;  // start() fails with this text
    int starts = 0;
    int checks = 0;

    // What came back, in order.
    std::vector<UpdateChoice> foundReplies;       // answers to sendUpdateFound
    std::vector<UpdateChoice> installReplies;     // answers to sendReadyToInstall
    std::vector<UpdatePermissionResponse> permissionReplies;
    int cancels = 0;
    int acknowledgements = 0;
    int retries = 0;

    bool start(QString& errorDescription) override {
        ++starts;
        if (startError) {
            errorDescription = *startError;
            return false;
        }
        return true;
    }
    void checkForUpdates() override { ++checks; }
    std::optional<QUrl> feedUrl() const override { return feed; }

    UserDriver& driver() { return driver_; }

    void sendUpdateFound(const UpdateItem& item, const UserUpdateState& state) {
        driver_.showUpdateFound(item, state, [this](UpdateChoice choice) { foundReplies.push_back(choice); });
    }
    void sendPermissionRequest() {
        driver_.showUpdatePermissionRequest(UpdatePermissionRequest{QStringLiteral("Lumograph")},
                                            [this](UpdatePermissionResponse r) { permissionReplies.push_back(r); });
    }
    void sendUserInitiatedCheck() { driver_.showUserInitiatedUpdateCheck([this] { ++cancels; }); }
    void sendReleaseNotes(const QByteArray& data) { driver_.showUpdateReleaseNotes(data); }
    void sendReleaseNotesFailed() { driver_.showUpdateReleaseNotesFailedToDownload(error()); }
    void sendUpdateNotFound() { driver_.showUpdateNotFound(error(), [this] { ++acknowledgements; }); }
    void sendUpdaterError() { driver_.showUpdaterError(error(), [this] { ++acknowledgements; }); }
    void sendDownloadInitiated() { driver_.showDownloadInitiated([this] { ++cancels; }); }
    void sendExpectedLength(qint64 length) { driver_.showDownloadDidReceiveExpectedContentLength(length); }
    void sendDataReceived(qint64 length) { driver_.showDownloadDidReceiveData(length); }
    void sendExtractionStarted() { driver_.showDownloadDidStartExtractingUpdate(); }
    void sendExtractionProgress(double progress) { driver_.showExtractionReceivedProgress(progress); }
    void sendReadyToInstall() {
        driver_.showReadyToInstallAndRelaunch([this](UpdateChoice choice) { installReplies.push_back(choice); });
    }
    void sendInstalling(bool terminated) { driver_.showInstallingUpdate(terminated, [this] { ++retries; }); }
    void sendInstalled(bool relaunched) {
        driver_.showUpdateInstalledAndRelaunched(relaunched, [this] { ++acknowledgements; });
    }
    void sendFocus() { driver_.showUpdateInFocus(); }
    void sendDismiss() { driver_.dismissUpdateInstallation(); }

private:
    static UpdateError error() { return UpdateError{UpdateError::Kind::network, QStringLiteral("test error")}; }

    UserDriver& driver_;
};

}  // namespace lumograph::updates
