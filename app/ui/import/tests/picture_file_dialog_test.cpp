/*
 * Runs choose() against a throwaway home folder that lacks the start folder, then works the dialog
 * as a user would and checks the path handed to the callback. HomeFolder has to be in place before
 * choose(), which asks for the home path when it falls back.
 */
#include "import/picture_file_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include "qt/qt_test_support.h"
#include "support/scratch_files.h"

namespace lumograph::app {
namespace {

using namespace lumograph::testing;

// choose() returns no dialog, so it is looked up by the object name choose() gives it; that name
// is also what justifies the cast. Null when no such dialog is visible.
QFileDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("pictureDialog") && widget->isVisible())
            return static_cast<QFileDialog*>(widget);
    return nullptr;
}

// Home for the length of a test.
struct HomeFolder {
    TemporaryDirectory dir;
    // Member initialisers run before the constructor body, so the old value is saved before HOME
    // is replaced.
    QByteArray kept = qgetenv("HOME");
    HomeFolder() { qputenv("HOME", QByteArray::fromStdString(dir.path().string())); }
    ~HomeFolder() { qputenv("HOME", kept); }
};

// Without a Pictures folder the dialog opens in the home folder ready to use: no
// "Pictures" typed in the name field as a file to choose, and a picture picked there can
// be added.
TEST(PictureFileDialog, AMissingStartFolderOpensTheHomeFolder) {
    HomeFolder home;
    writeFile(home.dir / "a.jpg", "x");
    PictureFileDialog pictures;
    // A marker no dialog would answer, so that "not called yet" differs from the empty list a
    // cancelled dialog gives.
    QStringList answered{QStringLiteral("not answered")};
    pictures.choose(QString::fromStdString((home.dir / "Pictures").string()), {QStringLiteral("Images (*.jpg)")},
                    [&](QStringList paths) { answered = paths; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty()) << name->text().toStdString();

    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // The folder is listed asynchronously; row 0 can be selected only once it is there.
    ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount(view->rootIndex()) == 1; }, 5000));
    view->selectionModel()->select(view->model()->index(0, 0, view->rootIndex()),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QPushButton* button = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    ASSERT_TRUE(waitUntil([&] { return answered != QStringList{QStringLiteral("not answered")}; }, 2000));
    EXPECT_EQ(answered, QStringList{QString::fromStdString((home.dir / "a.jpg").string())});
}

}  // namespace
}  // namespace lumograph::app
