#include "files_and_folders_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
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
        // The dialog renames the button whenever the name field or the selection changes;
        // these connections come after its own, so the prompt has the last word.
        prompt_ = panel.prompt;
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(name, &QLineEdit::textChanged, this, [this] { keepPrompt(); });
        if (auto* list = findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel())
            connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { keepPrompt(); });
        connect(this, &QFileDialog::directoryEntered, this, [this] { keepPrompt(); });
        // The dialog enables the button by rules of its own (an opened folder leaves it
        // enabled with nothing to add); whenever it changes, ours has the last word.
        if (QPushButton* button = confirmButton()) button->installEventFilter(this);
    }
}

QPushButton* FilesAndFoldersDialog::confirmButton() const {
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
}

// With a name typed, the dialog's own rules decide (a file or folder of that name must
// exist); with the field empty, the button adds the rows selected in the view, if any.
void FilesAndFoldersDialog::keepEnabledState() {
    QPushButton* button = confirmButton();
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (button == nullptr || name == nullptr || !name->text().isEmpty()) return;
    const bool somethingToAdd = !selectedInView().isEmpty();
    if (button->isEnabled() != somethingToAdd) button->setEnabled(somethingToAdd);
}

bool FilesAndFoldersDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange && watched == confirmButton()) keepEnabledState();
    return QFileDialog::eventFilter(watched, event);
}

void FilesAndFoldersDialog::keepPrompt() {
    keepEnabledState();
    if (prompt_.isEmpty()) return;
    QPushButton* button = confirmButton();
    // A folder named in the field is opened by the button, and the button says so.
    const QString text = typedFolder().isEmpty() ? prompt_ : QStringLiteral("Open");
    if (button != nullptr && button->text() != text) button->setText(text);
}

QString FilesAndFoldersDialog::typedFolder() const {
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) return {};
    QString path = name->text();
    // Several quoted names are never one folder.
    if (path.isEmpty() || path.startsWith(QLatin1Char('"'))) return {};
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    const QFileInfo info(directory().absoluteFilePath(path));
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}

QStringList FilesAndFoldersDialog::selectedInView() const {
    // The list and the detail view share one selection; whichever is shown holds it.
    const char* names[] = {"listView", "treeView"};
    for (const char* name : names) {
        auto* view = findChild<QAbstractItemView*>(name);
        if (view == nullptr || !view->isVisible() || view->selectionModel() == nullptr) continue;
        QModelIndexList rows = view->selectionModel()->selectedRows(0);
        // A path typed in the name field selects its item even in another folder; what the
        // list does not show is not chosen.
        rows.removeIf([&](const QModelIndex& row) { return row.parent() != view->rootIndex(); });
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
        // A folder named in the name field is opened, never chosen, whether by Return there
        // (its signal calls this) or by the button, which reads "Open" meanwhile. After
        // Return the same key reaches the dialog's default button, which finds the field
        // empty and nothing selected.
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name != nullptr) {
            if (const QString folder = typedFolder(); !folder.isEmpty()) {
                setDirectory(folder);
                name->clear();
                // The completions of the path typed are done with; none opens over the panel.
                if (QCompleter* completer = name->completer()) completer->popup()->hide();
                keepPrompt();
                // The keyboard stays where the next name or path is typed, not on a button
                // that the opened folder left disabled.
                name->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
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
