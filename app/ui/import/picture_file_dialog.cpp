#include "picture_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace lumograph::app {

void PictureFileDialog::choose(const QString& startFolder, const QStringList& nameFilters,
                               std::function<void(QStringList)> done) {
    if (*open_) {
        QTimer::singleShot(0, [done = std::move(done)] { done({}); });
        return;
    }
    // A start folder that is not there would open its parent with the folder's name typed
    // in the name field as a file to choose (and the button disabled): the home folder
    // stands in for it.
    const QString folder = QFileInfo(startFolder).isDir() ? startFolder : QDir::homePath();
    auto* dialog = new QFileDialog(window_.data(), QStringLiteral("Add from Pictures Folder"), folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("pictureDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    dialog->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    *open_ = true;
    QObject::connect(dialog, &QDialog::finished, dialog, [open = open_, dialog, done = std::move(done)](int result) {
        *open = false;
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
}

}  // namespace lumograph::app
