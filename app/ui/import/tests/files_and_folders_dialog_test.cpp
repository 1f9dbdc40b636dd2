#include "import/files_and_folders_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

// The panel the application opens to add photos.
Desktop::OpenPanel addPanel(const std::filesystem::path& start) {
    Desktop::OpenPanel panel;
    panel.files = true;
    panel.folders = true;
    panel.multiple = true;
    panel.prompt = "Add";
    panel.nameFilters = {"Images (*.jpg)"};
    panel.startFolder = q(start);
    return panel;
}

QPushButton* confirmButton(FilesAndFoldersDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    return buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
}

// A folder typed in the name field is opened, as file panels do, and never added: Return
// there once added a parent folder of many jobs with all its subfolders. A folder path
// typed outside the folder shown is not added by the button either.
TEST(FilesAndFoldersDialog, ATypedFolderOpensInsteadOfBeingAdded) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "Jobs" / "Smith");
    std::filesystem::create_directories(dir / "Kitchen");
    writeFile(dir / "Jobs" / "Smith" / "a.jpg", "x");
    writeFile(dir / "a.jpg", "x");
    struct Case {
        const char* what;
        std::filesystem::path start;
        QString typed;
        bool returnKey;  // else the button
        std::filesystem::path opened;
    };
    const std::vector<Case> cases = {
        {"Return on a folder's path", dir.path(), q(dir / "Jobs"), true, dir / "Jobs"},
        {"Return on a folder's path ending in /", dir / "Kitchen", q(dir / "Jobs") + "/", true, dir / "Jobs"},
        {"Return on a folder's name", dir.path(), "Kitchen", true, dir / "Kitchen"},
        {"the button on a folder not shown", dir / "Kitchen", q(dir / "Jobs"), false, dir / "Jobs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilesAndFoldersDialog dialog(addPanel(c.start));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, c.typed);
        if (c.returnKey) {
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            ASSERT_NE(confirmButton(dialog), nullptr);
            confirmButton(dialog)->click();
        }
        spin(50);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.chosenPaths().isEmpty()) << dialog.chosenPaths().join(", ").toStdString();
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), c.opened.string());
        EXPECT_TRUE(name->text().isEmpty()) << name->text().toStdString();
    }
}

// The button says what it will do: "Open" while the name field names a folder (a path or
// a name in the folder shown), "Add" otherwise; pressed on a typed folder it opens it and
// the keyboard stays in the name field, so the next path typed goes there and the next
// Return does not close the panel.
TEST(FilesAndFoldersDialog, TheButtonReadsOpenForATypedFolderAndKeepsTheKeyboard) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "Jobs" / "Smith");
    std::filesystem::create_directories(dir / "Kitchen");
    writeFile(dir / "Jobs" / "Smith" / "a.jpg", "x");
    writeFile(dir / "a.jpg", "x");
    FilesAndFoldersDialog dialog(addPanel(dir.path()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_NE(listing(dialog, 3), nullptr);
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    QPushButton* button = confirmButton(dialog);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(button, nullptr);
    struct Step {
        QString typed;
        QString label;
    };
    const std::vector<Step> steps = {
        {"Kitch", "Add"}, {"Kitchen", "Open"}, {"a.jpg", "Add"}, {q(dir / "Jobs"), "Open"}, {"", "Add"},
    };
    for (const Step& step : steps) {
        name->setText(step.typed);
        EXPECT_EQ(button->text(), step.label) << step.typed.toStdString();
    }

    name->setFocus();
    QTest::keyClicks(name, q(dir / "Jobs"));
    ASSERT_EQ(button->text(), "Open");
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(listing(dialog, 1), nullptr);
    spin(50);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), (dir / "Jobs").string());
    EXPECT_TRUE(dialog.chosenPaths().isEmpty());
    EXPECT_EQ(button->text(), "Add");
    EXPECT_EQ(QApplication::focusWidget(), name);

    // The next path typed goes into the field and opens in turn; the panel stays open.
    QTest::keyClicks(QApplication::focusWidget(), "Smith");
    EXPECT_EQ(name->text(), "Smith");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    spin(50);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), (dir / "Jobs" / "Smith").string());
    EXPECT_TRUE(dialog.chosenPaths().isEmpty());
}

// After Return on a typed folder opens it, "Add" is enabled exactly when it would add
// something: not with an empty name field and nothing selected, but once a row is chosen;
// and no completion list opens by itself over the panel.
TEST(FilesAndFoldersDialog, AddIsEnabledOnlyWithSomethingToAdd) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "Jobs" / "Smith");
    std::filesystem::create_directories(dir / "Jobs" / "Jones");
    writeFile(dir / "Jobs" / "a.jpg", "x");
    FilesAndFoldersDialog dialog(addPanel(dir.path()));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QPushButton* button = confirmButton(dialog);
    ASSERT_NE(button, nullptr);
    name->setFocus();
    QTest::keyClicks(name, q(dir / "Jobs"));
    QTest::keyClick(name, Qt::Key_Return);
    QAbstractItemView* view = listing(dialog, 3);
    ASSERT_NE(view, nullptr);
    spin(300);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), (dir / "Jobs").string());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(button->isEnabled()) << "nothing to add";
    EXPECT_EQ(button->text(), "Add");
    if (QCompleter* completer = name->completer()) {
        EXPECT_FALSE(completer->popup()->isVisible());
    }

    view->selectionModel()->select(view->model()->index(0, 0, view->rootIndex()),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Add");
    view->selectionModel()->clearSelection();
    name->clear();
    EXPECT_FALSE(button->isEnabled());
}

// With a folder selected the button keeps the panel's prompt, "Add" (the dialog would say
// "Open"), and adds the folder.
TEST(FilesAndFoldersDialog, TheButtonAddsASelectedFolder) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "Kitchen");
    writeFile(dir / "a.jpg", "x");
    FilesAndFoldersDialog dialog(addPanel(dir.path()));
    dialog.show();
    QAbstractItemView* view = listing(dialog, 2);
    ASSERT_NE(view, nullptr);
    QPushButton* button = confirmButton(dialog);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Add");
    const QModelIndex folder = view->model()->index(0, 0, view->rootIndex());
    ASSERT_EQ(folder.data().toString(), "Kitchen");
    view->selectionModel()->select(folder, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(button->text(), "Add");
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPaths(), QStringList{q(dir / "Kitchen")});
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
