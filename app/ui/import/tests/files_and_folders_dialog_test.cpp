#include "import/files_and_folders_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QItemSelectionModel>

#include <filesystem>

#include "qt/qt_test_support.h"
#include "support/scratch_files.h"

namespace lumograph::app {
namespace {

using namespace lumograph::testing;

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The visible view of the dialog, once it lists `rows` items of its folder.
QAbstractItemView* listing(FilesAndFoldersDialog& dialog, int rows) {
    QAbstractItemView* view = dialog.findChild<QAbstractItemView*>("listView");
    if (view == nullptr) return nullptr;
    const bool loaded = waitUntil([&] { return view->model()->rowCount(view->rootIndex()) == rows; }, 5000);
    return loaded ? view : nullptr;
}

// With files and folders allowed, confirming takes a selected folder and file together
// instead of opening the folder.
TEST(FilesAndFoldersDialog, TakesFilesAndFoldersTogether) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "Kitchen");
    writeFile(dir / "a.jpg", "x");
    writeFile(dir / "notes.txt", "x");
    Desktop::OpenPanel panel;
    panel.files = true;
    panel.folders = true;
    panel.multiple = true;
    panel.prompt = "Add";
    panel.message = "Choose photos, or a folder of them. Subfolders become sections.";
    panel.nameFilters = {"Images (*.jpg)"};
    panel.startFolder = q(dir.path());
    FilesAndFoldersDialog dialog(panel);
    dialog.show();
    QAbstractItemView* view = listing(dialog, 2);  // the text file is filtered out
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (int row = 0; row < 2; ++row) {
        view->selectionModel()->select(view->model()->index(row, 0, view->rootIndex()),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList chosen = dialog.chosenPaths();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{q(dir / "Kitchen"), q(dir / "a.jpg")}));
    EXPECT_EQ(dialog.windowTitle(), panel.message);
}

// Files only: a folder is not taken, nothing is chosen.
TEST(FilesAndFoldersDialog, FilesOnlyDoesNotTakeAFolder) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "Kitchen");
    Desktop::OpenPanel panel;
    panel.files = true;
    panel.folders = false;
    panel.startFolder = q(dir.path());
    FilesAndFoldersDialog dialog(panel);
    dialog.show();
    QAbstractItemView* view = listing(dialog, 1);
    ASSERT_NE(view, nullptr);
    view->selectionModel()->select(view->model()->index(0, 0, view->rootIndex()),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.chosenPaths().isEmpty());
}

}  // namespace
}  // namespace lumograph::app
