#pragma once

#include "updates/framework/user_driver.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

#include <QDialog>
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace lumograph::updates {

// The updater's own windows: a plain Qt dialog for each of the seventeen callbacks, one
// window at a time, never modal to the application. Every window carries the updater
// window mark (updater_window.h). Texts from the feed are shown as plain text; release
// notes addresses open only when they are https. Closing a window that asks a question
// answers "dismiss"; a dismissal from the updater closes the window without an answer.
//
// Threading: main thread only.
class StandardUserDriver final : public QObject, public UserDriver {
    Q_OBJECT

public:
    struct Config {
        QString appName;
        // Opens an https address; unset: QDesktopServices.
        std::function<bool(const QUrl&)> openUrl;
    };

    explicit StandardUserDriver(Config config, QObject* parent = nullptr);
    ~StandardUserDriver() override;

    // The window now showing, if any.
    QDialog* window() const { return window_; }

    void showUpdatePermissionRequest(const UpdatePermissionRequest& request, PermissionReply reply) override;
    void showUserInitiatedUpdateCheck(CancelFunction cancel) override;
    void showUpdateFound(const UpdateItem& item, const UserUpdateState& state, UpdateReply reply) override;
    void showUpdateReleaseNotes(const QByteArray& data) override;
    void showUpdateReleaseNotesFailedToDownload(const UpdateError& error) override;
    void showUpdateNotFound(const UpdateError& error, AcknowledgeFunction acknowledge) override;
    void showUpdaterError(const UpdateError& error, AcknowledgeFunction acknowledge) override;
    void showDownloadInitiated(CancelFunction cancel) override;
    void showDownloadDidReceiveExpectedContentLength(qint64 expectedLength) override;
    void showDownloadDidReceiveData(qint64 length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double progress) override;
    void showReadyToInstallAndRelaunch(UpdateReply reply) override;
    void showInstallingUpdate(bool applicationTerminated, RetryFunction retryTerminatingApplication) override;
    void showUpdateInstalledAndRelaunched(bool relaunched, AcknowledgeFunction acknowledge) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;

    // Release notes as plain lines (markup and scripts dropped, common entities decoded).
    static QString notesAsPlainText(const QString& text, const QString& format);

private:
    // Replaces the window now showing (closed without an answer) by `dialog`.
    void present(QDialog* dialog);
    void closeWindow();
    QDialog* makeWindow(const QString& title);
    QDialog* makeMessage(const QString& title, const QString& text, const QString& button,
                         std::function<void()> onClose);
    QDialog* makeProgress(const QString& title, const QString& text, CancelFunction cancel);

    Config config_;
    QPointer<QDialog> window_;
    QPointer<QLabel> status_;
    QPointer<QProgressBar> progress_;
    QPointer<QPlainTextEdit> notes_;
    qint64 expected_ = 0;
    qint64 received_ = 0;
};

}  // namespace lumograph::updates
