#include "files_and_folders_dialog.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>

#include <algorithm>

namespace lumograph::app {

FilesAndFoldersDialog::FilesAndFoldersDialog(const Desktop::OpenPanel& panel, QWidget* parent)
    : QFileDialog(parent), filesAndFolders_(panel.files && panel.folders), multiple_(panel.multiple) {
    // The platform's dialogs cannot take files and folders in one selection; for either
    // alone they are welcome.
    setOption(QFileDialog::DontUseNativeDialog, filesAndFolders_);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.folders && !panel.files) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (!panel.nameFilters.isEmpty()) setNameFilters(panel.nameFilters);
    if (!panel.startFolder.isEmpty()) setDirectory(panel.startFolder);
    if (!panel.message.isEmpty()) setWindowTitle(panel.message);
    if (!panel.prompt.isEmpty()) setLabelText(QFileDialog::Accept, panel.prompt);
    if (filesAndFolders_) {
        const auto views = findChildren<QAbstractItemView*>();
        for (QAbstractItemView* view : views) {
            if (qobject_cast<QListView*>(view) != nullptr || qobject_cast<QTreeView*>(view) != nullptr) {
                view->setSelectionMode(multiple_ ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
            }
        }
    }
}

QStringList FilesAndFoldersDialog::selectedInView() const {
    // The list and the detail view share one selection; whichever is shown holds it.
    const char* names[] = {"listView", "treeView"};
    for (const char* name : names) {
        auto* view = findChild<QAbstractItemView*>(name);
        if (view == nullptr || !view->isVisible() || view->selectionModel() == nullptr) continue;
        QModelIndexList rows = view->selectionModel()->selectedRows(0);
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList paths;
        for (const QModelIndex& row : rows) {
            const QString path = row.data(QFileSystemModel::FilePathRole).toString();
            if (!path.isEmpty()) paths << path;
        }
        if (!paths.isEmpty()) return paths;
    }
    return {};
}

void FilesAndFoldersDialog::accept() {
    if (filesAndFolders_) {
        QStringList paths = selectedInView();
        if (!multiple_ && paths.size() > 1) paths = paths.mid(0, 1);
        if (!paths.isEmpty()) {
            chosen_ = paths;
            QDialog::accept();
            return;
        }
    }
    // A typed name, or a request for files only or folders only: the dialog's own rules.
    QFileDialog::accept();
    if (result() == QDialog::Accepted) chosen_ = selectedFiles();
}

QStringList FilesAndFoldersDialog::choose(const Desktop::OpenPanel& panel, QWidget* parent) {
    FilesAndFoldersDialog dialog(panel, parent);
    if (dialog.exec() != QDialog::Accepted) return {};
    // A platform dialog answers without going through accept() above.
    QStringList paths = dialog.chosenPaths().isEmpty() ? dialog.selectedFiles() : dialog.chosenPaths();
    if (!panel.multiple && paths.size() > 1) paths = paths.mid(0, 1);
    return paths;
}

}  // namespace lumograph::app
