/*
 * Carries out the model's desktop requests through Qt and D-Bus. The open and save panels are
 * parented to the window given by setWindow() and hand back absolute paths, with an empty list or
 * nullopt when nothing was chosen. Announcements are recorded first, then shown on the label until
 * a single-shot timer clears it. Window and label are held in QPointers, so either may be unset or
 * already destroyed when a call arrives.
 */
#include "qt_desktop.h"

#include "import/files_and_folders_dialog.h"
#include "settings/bring_forward.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

namespace lumograph::ui {

QtDesktop::QtDesktop(std::chrono::milliseconds announcementShown) {
    clearAnnouncement_.setSingleShot(true);
    clearAnnouncement_.setInterval(announcementShown);
    // The timer is both sender and context, and a member, so the connection ends with this object
    // and the captured `this` cannot dangle. The label may be destroyed before the timeout, hence
    // the check.
    QObject::connect(&clearAnnouncement_, &QTimer::timeout, &clearAnnouncement_, [this] {
        if (label_) label_->clear();
    });
}

QStringList QtDesktop::chooseToOpen(const OpenPanel& panel) {
    QStringList chosen;
    for (const QString& path : app::FilesAndFoldersDialog::choose(panel, window_)) {
        chosen << QFileInfo(path).absoluteFilePath();
    }
    return chosen;
}

std::optional<QString> QtDesktop::chooseToSave(const SavePanel& panel) {
    QFileDialog dialog(window_, panel.message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!panel.nameFilters.isEmpty()) dialog.setNameFilters(panel.nameFilters);
    if (!panel.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(panel.defaultSuffix);
    // The folder first: a suggested name is taken as a name in the dialog's folder.
    if (!panel.startFolder.isEmpty()) dialog.setDirectory(panel.startFolder);
    if (!panel.suggestedName.isEmpty()) dialog.selectFile(panel.suggestedName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return QFileInfo(files.first()).absoluteFilePath();
}

void QtDesktop::announce(const QString& message) {
    announcements_ << message;
    if (!label_) return;
    label_->setText(message);
    // Starting a running timer restarts it: with the default five seconds, messages at 0 s and 3 s
    // leave the second showing until 8 s.
    clearAnnouncement_.start();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(label_.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void QtDesktop::revealFile(const QString& path) {
    const QFileInfo info(path);
    const QUrl file = QUrl::fromLocalFile(info.absoluteFilePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{file.toString()} << QString();
        // Blocks the calling thread for up to three seconds. An error reply or a timeout falls
        // through to opening the containing folder instead.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool QtDesktop::mayOpen(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()) return false;
    // An https address without a host is refused; a mailto address has none, so its scheme is
    // enough.
    if (scheme == QLatin1String("https")) return !url.host().isEmpty();
    return scheme == QLatin1String("mailto");
}

bool QtDesktop::openUrl(const QUrl& url) {
    if (!mayOpen(url)) return false;
    return QDesktopServices::openUrl(url);
}

void QtDesktop::activate() {
    QWidget* window = window_ ? window_->window() : QApplication::activeWindow();
    if (!window) return;
    bringForward(*window);
}

}  // namespace lumograph::ui
