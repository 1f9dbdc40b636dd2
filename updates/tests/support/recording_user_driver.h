// A user driver for tests that records every callback by name and keeps the functions it
// was given, so a test can answer later, or never.
#pragma once

#include "updates/framework/user_driver.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumograph::testing {

// Data and extraction progress are left out of calls and kept as values only, so a test can
// compare calls exactly however many chunks arrive. Nothing is ever cleared here; a test that
// reuses the driver sees the earlier records too.
class RecordingUserDriver : public updates::UserDriver {
public:
    QStringList calls;
    // Grows in step with states: items[i] and states[i] come from the same showUpdateFound call.
    std::vector<updates::UpdateItem> items;
    std::vector<updates::UserUpdateState> states;
    // Shared by failed release notes, no update found and updater errors; the matching entry in
    // calls tells which one it was.
    std::vector<updates::UpdateError> errors;
    // Holds the latest reply only. A second showUpdateFound overwrites the first reply without
    // calling it.
    updates::UpdateReply foundReply;
    updates::UpdateReply installReply;
    updates::PermissionReply permissionReply;
    // Set by both the user's check and the download, so once a download starts, this cancels the
    // download and no longer the check.
    updates::CancelFunction cancel;
    // Set by three callbacks: not found, error and installed. Call it before the next of them
    // replaces it.
    updates::AcknowledgeFunction acknowledge;
    updates::RetryFunction retry;
    // A running sum of chunk lengths, not the last one: chunks of 10 and 40 give 50.
    qint64 received = 0;
    std::vector<double> extraction;
    // Answers given at once instead of kept, when set.
    std::optional<updates::UpdateChoice> answerFound;
    std::optional<updates::UpdateChoice> answerInstall;

    void showUpdatePermissionRequest(const updates::UpdatePermissionRequest&, updates::PermissionReply reply) override {
        calls << "permission";
        permissionReply = std::move(reply);
    }
    void showUserInitiatedUpdateCheck(updates::CancelFunction c) override {
        calls << "userCheck";
        cancel = std::move(c);
    }
    void showUpdateFound(const updates::UpdateItem& item, const updates::UserUpdateState& state,
                         updates::UpdateReply reply) override {
        calls << "found";
        items.push_back(item);
        states.push_back(state);
        foundReply = std::move(reply);
        // Runs inside the callback, after the item, state and reply are stored, so whatever the
        // answer sets off already finds the records complete.
        if (answerFound) foundReply(*answerFound);
    }
    void showUpdateReleaseNotes(const QByteArray&) override { calls << "notes"; }
    void showUpdateReleaseNotesFailedToDownload(const updates::UpdateError& e) override {
        calls << "notesFailed";
        errors.push_back(e);
    }
    void showUpdateNotFound(const updates::UpdateError& e, updates::AcknowledgeFunction a) override {
        calls << "notFound";
        errors.push_back(e);
        acknowledge = std::move(a);
    }
    void showUpdaterError(const updates::UpdateError& e, updates::AcknowledgeFunction a) override {
        calls << "error";
        errors.push_back(e);
        acknowledge = std::move(a);
    }
    void showDownloadInitiated(updates::CancelFunction c) override {
        calls << "download";
        cancel = std::move(c);
    }
    // The length itself is dropped; only the call is recorded.
    void showDownloadDidReceiveExpectedContentLength(qint64) override { calls << "expected"; }
    void showDownloadDidReceiveData(qint64 length) override { received += length; }
    void showDownloadDidStartExtractingUpdate() override { calls << "extracting"; }
    void showExtractionReceivedProgress(double progress) override { extraction.push_back(progress); }
    void showReadyToInstallAndRelaunch(updates::UpdateReply reply) override {
        calls << "ready";
        installReply = std::move(reply);
        if (answerInstall) installReply(*answerInstall);
    }
    void showInstallingUpdate(bool, updates::RetryFunction r) override {
        calls << "installing";
        retry = std::move(r);
    }
    void showUpdateInstalledAndRelaunched(bool relaunched, updates::AcknowledgeFunction a) override {
        // The flag is kept only through the name: true adds "installed+relaunched", false
        // "installed".
        calls << (relaunched ? "installed+relaunched" : "installed");
        acknowledge = std::move(a);
    }
    void showUpdateInFocus() override { calls << "focus"; }
    // The stored functions stay in place, so a test can still call one after the dismissal.
    void dismissUpdateInstallation() override { calls << "dismiss"; }
};

}  // namespace lumograph::testing
