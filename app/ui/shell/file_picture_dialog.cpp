/*
 * Runs a non-blocking file dialog and answers through a callback, with the chosen files or an
 * empty list. The open_ flag spans from choose() to the dialog's finish and admits one dialog at a
 * time.
 */
#include "file_picture_dialog.h"

#include <QFileDialog>
#include <QTimer>

namespace lumograph::ui {

void FilePictureDialog::choose(const QString& startFolder, const QStringList& nameFilters,
                               std::function<void(QStringList)> done) {
    if (open_) {
        // Answered from the event loop, so the callback does not run before choose() has returned.
        QTimer::singleShot(0, [done] { done({}); });
        return;
    }
    open_ = true;
    auto* dialog = new QFileDialog(window_, QStringLiteral("Add from Pictures Folder"), startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("pictureDialog"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    dialog->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, done](int result) {
        // Cleared before the callback, so that done() may call choose() again and get a new
        // dialog.
        open_ = false;
        done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList{});
    });
    dialog->open();
}

}  // namespace lumograph::ui
