/*
 * Shows the updater's questions, messages and progress in top-level Qt dialogs and turns what the
 * user does there into replies. A callback that opens a window builds it with `makeWindow`,
 * `makeMessage` or `makeProgress` and hands it to `present`, which first closes the one before.
 * Replies are wrapped in `once` and mostly sent from the dialog's `finished` signal, unless its
 * "answered" property is already set. Later callbacks reach the notes and the progress bar through
 * `QPointer` members, which turn null when the window is deleted. The expected length has to
 * arrive before the data for the bar to show a share.
 */
#include "updates/framework/standard_user_driver.h"

#include "updates/framework/update_feed.h"
#include "updates/framework/updater_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace lumograph::updates {

namespace {


// Plain text format matters because QLabel otherwise detects rich text by itself, and markup in a
// feed's version or in an error description would be rendered.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

// Calls `function` at most once; later calls and copies do nothing.
template <class... Args>
std::function<void(Args...)> once(std::function<void(Args...)> function) {
    // Copies of a `std::function` copy its target, so the callback sits behind a shared pointer:
    // when one copy of the wrapper has run it, the others see it empty too.
    auto shared = std::make_shared<std::function<void(Args...)>>(std::move(function));
    return [shared](Args... args) {
        // An empty callback ends here as well, so callers may wrap a reply that was never set.
        if (!*shared) return;
        // The callback is taken out before it runs, so a call that comes back into the wrapper
        // from inside the callback finds nothing to run.
        auto call = std::move(*shared);
        *shared = nullptr;
        call(args...);
    };
}

}  // namespace

StandardUserDriver::StandardUserDriver(Config config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {}

// The windows have no parent widget, so Qt would not delete the current one along with the driver.
StandardUserDriver::~StandardUserDriver() { closeWindow(); }

// Only "html", in any letter case, is converted; text in another format is just trimmed. The order
// of the replacements carries the result. For example, "<li>One</li><li>Two</li>" first gets a
// line feed and a bullet for each item, then line feeds for the closing tags, and ends as two
// bulleted lines once the empty lines are dropped.
QString StandardUserDriver::notesAsPlainText(const QString& text, const QString& format) {
    if (format.compare(QLatin1String("html"), Qt::CaseInsensitive) != 0) return text.trimmed();
    QString plain = text;
    // The lazy match stops at the first closing tag of the same name, so text between two script
    // blocks survives.
    static const QRegularExpression scripts(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression items(QStringLiteral("<li[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/li|/h[1-6]|/div)\\s*/?>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    // Scripts and styles go first, contents included; after the tag removal below, their source
    // would be left behind as ordinary text.
    plain.replace(scripts, QString());
    plain.replace(items, QStringLiteral("\n\u2022 "));
    plain.replace(breaks, QStringLiteral("\n"));
    // Removing the remaining tags has to wait until list items and breaks have become line feeds,
    // or the line structure would be lost. It also has to come before the entities are decoded:
    // "&lt;b&gt;" should end as a visible "<b>", not be removed as a tag.
    plain.replace(tags, QString());
    plain.replace(QLatin1String("&lt;"), QLatin1String("<"));
    plain.replace(QLatin1String("&gt;"), QLatin1String(">"));
    plain.replace(QLatin1String("&quot;"), QLatin1String("\""));
    plain.replace(QLatin1String("&#39;"), QLatin1String("'"));
    plain.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    // The ampersand is decoded last so that nothing is decoded twice: "&amp;lt;" becomes "&lt;"
    // and stays that way.
    plain.replace(QLatin1String("&amp;"), QLatin1String("&"));
    QStringList lines;
    for (const QString& line : plain.split(QLatin1Char('\n'))) {
        // Runs of white space shrink to one space, and lines left empty are dropped, so blank
        // lines between paragraphs do not survive.
        const QString simplified = line.simplified();
        if (!simplified.isEmpty()) lines << simplified;
    }
    return lines.join(QLatin1Char('\n'));
}

// Closes the current window without sending its reply. Does nothing when no window is showing.
void StandardUserDriver::closeWindow() {
    if (!window_) return;
    QDialog* window = window_;
    // Cleared before the close, so code that runs during it already sees no current window.
    window_ = nullptr;
    // Closed by the updater: no answer.
    window->disconnect(this);
    // The `finished` handlers use the dialog itself as their context and still run on close; this
    // property is what keeps them from replying.
    window->setProperty("answered", true);
    window->close();
    // Deletion waits for the event loop, because this can run inside a signal of the same window,
    // for example when a reply leads straight to the next callback. A second deletion request for
    // the same object is harmless.
    window->deleteLater();
}

// The old window must be closed before `window_` is set, or `closeWindow` would close the new
// dialog instead.
void StandardUserDriver::present(QDialog* dialog) {
    closeWindow();
    window_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Returns a hidden dialog without a parent, which the caller passes to `present`. It deletes
// itself once closed, so pointers kept beyond that must be `QPointer`s.
QDialog* StandardUserDriver::makeWindow(const QString& title) {
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("updaterWindow"));
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    markAsUpdaterWindow(dialog);
    return dialog;
}

// `onClose` runs once however the user closes the window: with the button, Escape or the title
// bar, since they all end in `finished`. It may be empty.
QDialog* StandardUserDriver::makeMessage(const QString& title, const QString& text,
                                         const QString& button, std::function<void()> onClose) {
    QDialog* dialog = makeWindow(title);
    auto* layout = new QVBoxLayout(dialog);
    QLabel* heading = plainLabel(title, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(plainLabel(text, dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(button, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    auto close = once<>(std::move(onClose));
    connect(dialog, &QDialog::finished, dialog, [dialog, close] {
        if (!dialog->property("answered").toBool()) close();
    });
    return dialog;
}

// Also points `status_` and `progress_` at the new widgets, so the old window's bar gets no
// further updates even before it is deleted. With an empty `cancel` there is no button, and
// closing the window reports nothing.
QDialog* StandardUserDriver::makeProgress(const QString& title, const QString& text, CancelFunction cancel) {
    QDialog* dialog = makeWindow(title);
    auto* layout = new QVBoxLayout(dialog);
    status_ = plainLabel(text, dialog);
    status_->setObjectName(QStringLiteral("statusLabel"));
    layout->addWidget(status_);
    progress_ = new QProgressBar(dialog);
    progress_->setObjectName(QStringLiteral("progressBar"));
    // An equal minimum and maximum make Qt show a busy indicator, which stays until a real range
    // is set.
    progress_->setRange(0, 0);
    progress_->setMinimumWidth(320);
    layout->addWidget(progress_);
    auto* buttons = new QDialogButtonBox(dialog);
    if (cancel) {
        QPushButton* button = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
        button->setObjectName(QStringLiteral("cancelButton"));
        auto call = once<>(std::move(cancel));
        // Hooked to `finished` rather than to the button, so closing the window from its title bar
        // cancels too.
        connect(dialog, &QDialog::finished, dialog, [dialog, call] {
            if (!dialog->property("answered").toBool()) call();
        });
    }
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return dialog;
}

void StandardUserDriver::showUpdatePermissionRequest(const UpdatePermissionRequest& request,
                                                     PermissionReply reply) {
    QDialog* dialog = makeWindow(tr("Check for updates automatically?"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(plainLabel(
        tr("Should %1 check for updates on its own about once a day? You can always check "
           "with “Check for Updates…”.")
            .arg(request.appName),
        dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* no = buttons->addButton(tr("Don’t Check"), QDialogButtonBox::RejectRole);
    no->setObjectName(QStringLiteral("dontCheckButton"));
    QPushButton* yes = buttons->addButton(tr("Check Automatically"), QDialogButtonBox::AcceptRole);
    yes->setObjectName(QStringLiteral("checkAutomaticallyButton"));
    yes->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto answer = once<UpdatePermissionResponse>(std::move(reply));
    // Only the accept button gives `Accepted`; Escape and the title bar count as a refusal.
    connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        if (!dialog->property("answered").toBool())
            answer(UpdatePermissionResponse{result == QDialog::Accepted});
    });
    present(dialog);
}

void StandardUserDriver::showUserInitiatedUpdateCheck(CancelFunction cancel) {
    present(makeProgress(tr("Updating %1").arg(config_.appName), tr("Checking for updates…"), std::move(cancel)));
}

// Offers install, later and, unless the update is already installing, skip. Each answer button
// replies itself, because `accepted` and `rejected` could not tell three choices apart.
void StandardUserDriver::showUpdateFound(const UpdateItem& item, const UserUpdateState& state,
                                         UpdateReply reply) {
    QDialog* dialog = makeWindow(tr("Software Update"));
    dialog->setMinimumWidth(480);
    auto* layout = new QVBoxLayout(dialog);
    QLabel* heading = plainLabel(tr("A new version of %1 is available!").arg(config_.appName), dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setObjectName(QStringLiteral("headingLabel"));
    layout->addWidget(heading);
    QString text = item.isInformationOnly
                       ? tr("%1 %2 is now available. Would you like to visit its download page?")
                             .arg(config_.appName, item.displayVersion)
                       : tr("%1 %2 is now available. Would you like to install it now?")
                             .arg(config_.appName, item.displayVersion);
    if (state.stage == UpdateStage::downloaded) text += QLatin1Char(' ') + tr("It has already been downloaded.");
    if (item.isCritical) text += QLatin1Char(' ') + tr("This is an important update.");
    QLabel* body = plainLabel(text, dialog);
    body->setObjectName(QStringLiteral("bodyLabel"));
    layout->addWidget(body);

    notes_ = new QPlainTextEdit(dialog);
    notes_->setObjectName(QStringLiteral("notesView"));
    notes_->setReadOnly(true);
    // A missing format is treated as HTML. Without notes the view stays hidden until
    // `showUpdateReleaseNotes` or its failure counterpart fills it.
    notes_->setPlainText(notesAsPlainText(item.releaseNotes.value_or(QString()),
                                          item.releaseNotesFormat.value_or(QStringLiteral("html"))));
    notes_->setVisible(!notes_->toPlainText().isEmpty());
    layout->addWidget(notes_);

    auto answer = once<UpdateChoice>(std::move(reply));
    auto* buttons = new QDialogButtonBox(dialog);
    // The notes for this version win over the full notes. The button appears only for an address
    // that passes `isBrowsableUrl`, and pressing it leaves the question open.
    std::optional<QUrl> notesUrl = item.releaseNotesUrl ? item.releaseNotesUrl : item.fullReleaseNotesUrl;
    if (notesUrl && UpdateFeedValidator::isBrowsableUrl(*notesUrl)) {
        QPushButton* notes = buttons->addButton(tr("Release Notes"), QDialogButtonBox::HelpRole);
        notes->setObjectName(QStringLiteral("releaseNotesButton"));
        connect(notes, &QPushButton::clicked, this, [this, url = *notesUrl] {
            if (config_.openUrl) config_.openUrl(url);
            else QDesktopServices::openUrl(url);
        });
    }
    // Captures by reference are fine here because the helper is used only within this method; the
    // click handler outlives it and so copies what it needs.
    auto addAnswer = [&](const QString& title, const char* name, UpdateChoice choice, QDialogButtonBox::ButtonRole role) {
        QPushButton* button = buttons->addButton(title, role);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, dialog, [dialog, answer, choice] {
            // Set before `close`, since closing emits `finished`, whose handler would otherwise
            // use up the single reply with "dismiss" and the real choice would be lost.
            dialog->setProperty("answered", true);
            dialog->close();
            answer(choice);
        });
        return button;
    };
    if (state.stage != UpdateStage::installing)
        addAnswer(tr("Skip This Version"), "skipButton", UpdateChoice::skip, QDialogButtonBox::DestructiveRole);
    addAnswer(tr("Remind Me Later"), "laterButton", UpdateChoice::dismiss, QDialogButtonBox::RejectRole);
    // An information-only item changes just the label; the reply is still `UpdateChoice::install`.
    addAnswer(item.isInformationOnly ? tr("Open Download Page") : tr("Install Update"), "installButton",
              UpdateChoice::install, QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    layout->addWidget(buttons);
    // Closing the window any other way puts the update off.
    connect(dialog, &QDialog::finished, dialog, [dialog, answer] {
        if (!dialog->property("answered").toBool()) answer(UpdateChoice::dismiss);
    });
    present(dialog);
}

void StandardUserDriver::showUpdateReleaseNotes(const QByteArray& data) {
    // The notes may arrive after the user has closed the window; the pointer is then null and they
    // are dropped.
    if (notes_) {
        notes_->setPlainText(QString::fromUtf8(data));
        notes_->setVisible(true);
    }
}

void StandardUserDriver::showUpdateReleaseNotesFailedToDownload(const UpdateError&) {
    if (notes_) {
        notes_->setPlainText(tr("The release notes could not be loaded."));
        notes_->setVisible(true);
    }
}

void StandardUserDriver::showUpdateNotFound(const UpdateError& error, AcknowledgeFunction acknowledge) {
    present(makeMessage(tr("You’re up to date!"), error.description, tr("OK"), std::move(acknowledge)));
}

void StandardUserDriver::showUpdaterError(const UpdateError& error, AcknowledgeFunction acknowledge) {
    present(makeMessage(tr("Update Error!"), error.description, tr("OK"), std::move(acknowledge)));
}

void StandardUserDriver::showDownloadInitiated(CancelFunction cancel) {
    expected_ = 0;
    received_ = 0;
    present(makeProgress(tr("Updating %1").arg(config_.appName), tr("Downloading update…"), std::move(cancel)));
}

// Starts the count again. With a length of zero or less the bar keeps its busy look.
void StandardUserDriver::showDownloadDidReceiveExpectedContentLength(qint64 expectedLength) {
    expected_ = expectedLength;
    received_ = 0;
    if (progress_ && expected_ > 0) progress_->setRange(0, 1000);
}

// `length` is the size of this piece, not the running total. With 1,000,000 bytes expected and
// 250,000 received, the bar stands at 250 of 1000. The cap covers a server that sends more than it
// announced, and the check for a positive length also prevents a division by zero.
void StandardUserDriver::showDownloadDidReceiveData(qint64 length) {
    received_ += length;
    if (progress_ && expected_ > 0)
        progress_->setValue(static_cast<int>(std::min<qint64>(1000, received_ * 1000 / expected_)));
}

void StandardUserDriver::showDownloadDidStartExtractingUpdate() {
    // No cancel function is passed, so this step has no Cancel button.
    present(makeProgress(tr("Updating %1").arg(config_.appName), tr("Extracting update…"), {}));
    progress_->setRange(0, 1000);
}

void StandardUserDriver::showExtractionReceivedProgress(double progress) {
    // Values outside 0 to 1 are clamped; 0.5 gives 500. The user may have closed the window, hence
    // the null check.
    if (progress_) progress_->setValue(static_cast<int>(std::clamp(progress, 0.0, 1.0) * 1000));
}

void StandardUserDriver::showReadyToInstallAndRelaunch(UpdateReply reply) {
    QDialog* dialog = makeWindow(tr("Updating %1").arg(config_.appName));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(plainLabel(tr("Ready to install. %1 will save your report, restart and "
                                    "open the new version.")
                                     .arg(config_.appName),
                                 dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* later = buttons->addButton(tr("Later"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("laterButton"));
    QPushButton* install = buttons->addButton(tr("Install and Relaunch"), QDialogButtonBox::AcceptRole);
    install->setObjectName(QStringLiteral("installButton"));
    install->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto answer = once<UpdateChoice>(std::move(reply));
    // Anything but the install button, including Escape and the title bar, puts the installation
    // off.
    connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        if (!dialog->property("answered").toBool())
            answer(result == QDialog::Accepted ? UpdateChoice::install : UpdateChoice::dismiss);
    });
    present(dialog);
}

void StandardUserDriver::showInstallingUpdate(bool, RetryFunction) {
    present(makeProgress(tr("Updating %1").arg(config_.appName), tr("Installing update…"), {}));
}

void StandardUserDriver::showUpdateInstalledAndRelaunched(bool relaunched, AcknowledgeFunction acknowledge) {
    if (relaunched) {
        // The new copy is already starting: nothing to ask.
        closeWindow();
        // No window will send the acknowledgement in this case, so it is sent here directly, if
        // there is one.
        if (acknowledge) acknowledge();
        return;
    }
    present(makeMessage(tr("Update Installed"),
                        tr("%1 was updated. Open it again to use the new version.").arg(config_.appName),
                        tr("OK"), std::move(acknowledge)));
}

void StandardUserDriver::showUpdateInFocus() {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// The pending question, if any, gets no reply.
void StandardUserDriver::dismissUpdateInstallation() { closeWindow(); }

}  // namespace lumograph::updates
