/*
 * Shows the empty screen in a real window, presses its buttons by object name and checks the
 * effect on the model or on the fixture's desktop, which records the open panels asked for. The
 * view is built with the fixture's model and handed to the window in SetUp, and events are
 * processed once so that it is laid out before a test begins.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "empty_state_view.h"
#include "model_fixture.h"

namespace lumograph::app {
namespace {

using namespace lumograph::app::testing;

struct EmptyScreen : ::testing::Test {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    QMainWindow window;
    // Without a parent at first; setCentralWidget in SetUp makes the window its owner.
    EmptyStateView* view = new EmptyStateView(model);

    void SetUp() override {
        window.setCentralWidget(view);
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
    }
    // Returns null for an unknown name, and the tests use the result unchecked, so renaming a
    // button means changing its name here too.
    QPushButton* button(const char* name) { return view->findChild<QPushButton*>(QLatin1String(name)); }
};

TEST_F(EmptyScreen, ButtonsCallTheModel) {
    button("addFolderOrPhotos")->click();
    ASSERT_EQ(fixture.desktop->openPanels.size(), 1u);
    // Cancelled: nothing changed.
    EXPECT_TRUE(model.report().photos.empty());

    button("addFromPictures")->click();
    EXPECT_TRUE(model.photosPickerShown());
    button("startFromTemplate")->click();
    EXPECT_TRUE(model.templatesShown());
}

TEST_F(EmptyScreen, ReturnPressesAddFolderOrPhotos) {
    EXPECT_TRUE(button("addFolderOrPhotos")->isDefault());
    window.activateWindow();
    // The key goes to the window, not to the button. A QMainWindow, unlike a QDialog, does not
    // press its default button by itself.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(fixture.desktop->openPanels.size(), 1u);
}

// The sample report counts as running work from the click until it is in place.
TEST_F(EmptyScreen, TrySampleReport) {
    button("trySample")->click();
    EXPECT_GT(model.importing(), 0);
    EXPECT_TRUE(waitUntil([&] { return model.importing() == 0; }, 60000));
    EXPECT_FALSE(model.report().photos.empty());
}

TEST_F(EmptyScreen, TextsArePlainAndWrapped) {
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // The region is empty for a label that is hidden or wholly clipped by its parents.
        EXPECT_FALSE(label->visibleRegion().isEmpty()) << label->text().toStdString();
    }
    EXPECT_EQ(button("addFromPictures")->text(), QStringLiteral("Add from Pictures Folder\u2026"));
}

}  // namespace
}  // namespace lumograph::app
