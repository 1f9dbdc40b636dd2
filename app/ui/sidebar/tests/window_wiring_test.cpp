#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include "drop_target.h"
#include "empty_state_view.h"
#include "main_window.h"
#include "modal_presenter.h"
#include "model_fixture.h"
#include "sidebar_view.h"
#include "view_factory.h"

namespace lumograph::app {
namespace {

using namespace lumograph::app::testing;

// The application's own views in the main window: the sidebar, the empty screen, and one
// drop target for the whole window that the empty screen shows.
TEST(WindowWiring, TheMainWindowTakesDropsAndTheEmptyScreenShowsThem) {
    ModelFixture fixture;
    ui::MainWindow window(*fixture.model, ui::makeViews());
    window.show();
    QApplication::processEvents();
    auto* sidebar = window.findChild<SidebarView*>();
    ASSERT_NE(sidebar, nullptr);
    auto* empty = qobject_cast<EmptyStateView*>(window.detailView());
    ASSERT_NE(empty, nullptr);
    DropTarget* target = DropTarget::of(&window);
    ASSERT_NE(target, nullptr);

    // A folder dragged over the sidebar's list, which takes drops of its own rows.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(fixture.scratch.path().string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar->list()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(empty->targeted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(sidebar->list()->viewport(), &leave);
    EXPECT_FALSE(empty->targeted());
}

// Delete in the sidebar asks before anything is removed.
TEST(WindowWiring, DeleteInTheSidebarAsksFirst) {
    ModelFixture fixture(false);
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(3));
    ui::MainWindow window(model, ui::makeViews());
    ui::ModalPresenter presenter(model, window, ui::makeViews());
    window.show();
    QApplication::processEvents();
    auto* sidebar = window.findChild<SidebarView*>();
    ASSERT_NE(sidebar, nullptr);
    model.select({testID(1), testID(2)});
    sidebar->list()->setFocus();
    QTest::keyClick(sidebar->list(), Qt::Key_Delete);
    EXPECT_EQ(model.removeConfirm(), (PhotoIDs{testID(1), testID(2)}));
    EXPECT_NE(presenter.dialog(), nullptr);
    EXPECT_EQ(model.report().photos.size(), 3u);
}

}  // namespace
}  // namespace lumograph::app
