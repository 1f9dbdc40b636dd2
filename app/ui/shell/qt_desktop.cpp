#include "qt_desktop.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QTreeView>
#include <QWidget>

namespace lumograph::ui {

namespace {

// A file dialog whose selection may hold files and folders together: Qt's own dialog
// offers either files or one folder, so the "Open" button takes whatever is selected.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        QStringList chosen;
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
            if (!qobject_cast<QListView*>(view) && !qobject_cast<QTreeView*>(view)) continue;
            if (!view->isVisible() || !view->selectionModel()) continue;
            for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
                const QString path = index.data(QFileSystemModel::FilePathRole).toString();
                if (!path.isEmpty() && !chosen.contains(path)) chosen << path;
            }
        }
        if (chosen.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        chosen_ = chosen;
        QDialog::accept();
    }

    QStringList chosen() const { return chosen_.isEmpty() ? selectedFiles() : chosen_; }

private:
    QStringList chosen_;
};

}  // namespace

QStringList QtDesktop::chooseToOpen(const OpenPanel& panel) {
    FilesAndFoldersDialog dialog(window_, panel.message);
    dialog.setOption(QFileDialog::DontUseNativeDialog, panel.folders && panel.files);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.folders && !panel.files) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!panel.nameFilters.isEmpty()) dialog.setNameFilters(panel.nameFilters);
    if (!panel.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (!panel.startFolder.isEmpty()) dialog.setDirectory(panel.startFolder);
    if (panel.folders && panel.files) {
        // Folders can be picked with the files: every view selects many rows.
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
            view->setSelectionMode(panel.multiple ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    QStringList chosen;
    for (const QString& path : dialog.chosen()) chosen << QFileInfo(path).absoluteFilePath();
    if (!panel.multiple && chosen.size() > 1) chosen = chosen.mid(0, 1);
    return chosen;
}

std::optional<QString> QtDesktop::chooseToSave(const SavePanel& panel) {
    QFileDialog dialog(window_, panel.message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!panel.nameFilters.isEmpty()) dialog.setNameFilters(panel.nameFilters);
    if (!panel.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(panel.defaultSuffix);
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
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool QtDesktop::mayOpen(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()) return false;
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
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace lumograph::ui
