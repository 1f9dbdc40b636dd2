// The Settings window: the stored tab, tab requests while open, the fixed size, and the
// More Apps window made once.
#include "settings/more_apps_window.h"
#include "settings/privacy_tab.h"
#include "settings/settings_window.h"

#include "sidelist/list/more_apps_list.h"
#include "sidelist/loader/more_apps_loader.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using lumograph::ui::SettingsWindow;

namespace {

// Settings and caches in a scratch folder, and no network.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings().clear();
        config = sidelist::MoreAppsConfig::make(QStringLiteral("lumograph"), std::nullopt, true, std::nullopt, false);
    }

    QTabWidget* tabs(SettingsWindow& window) { return window.findChild<QTabWidget*>(QStringLiteral("settingsTabs")); }

    QTemporaryDir dir;
    sidelist::MoreAppsConfig config;
};

}  // namespace

// Nothing stored, or an unknown value, opens on Privacy.
TEST_F(SettingsWindowTest, OpensOnPrivacyByDefault) {
    for (const QVariant& stored : {QVariant(), QVariant(QStringLiteral("general")), QVariant(7)}) {
        if (stored.isValid()) QSettings().setValue(SettingsWindow::tabKey, stored);
        SettingsWindow window(config);
        window.present();
        EXPECT_EQ(window.currentTab(), SettingsWindow::privacyTag) << stored.toString().toStdString();
        EXPECT_EQ(tabs(window)->currentWidget()->objectName(), QStringLiteral("privacyTab"));
    }
}

// Choosing More Apps stores it at once, and a new window opens on it.
TEST_F(SettingsWindowTest, ChosenTabIsStoredAndReopened) {
    {
        SettingsWindow window(config);
        window.present();
        tabs(window)->setCurrentIndex(1);
        EXPECT_EQ(QSettings().value(SettingsWindow::tabKey).toString(), SettingsWindow::moreTag);
        window.close();
        window.present();
        EXPECT_EQ(window.currentTab(), SettingsWindow::moreTag);
    }
    SettingsWindow again(config);
    again.present();
    EXPECT_EQ(again.currentTab(), SettingsWindow::moreTag);
    EXPECT_EQ(tabs(again)->currentWidget()->objectName(), QStringLiteral("moreAppsTab"));
}

// A request for "more" while the window shows Privacy switches it.
TEST_F(SettingsWindowTest, RequestSwitchesAnOpenWindow) {
    SettingsWindow window(config);
    window.present();
    ASSERT_EQ(window.currentTab(), SettingsWindow::privacyTag);
    QSettings().setValue(SettingsWindow::tabKey, SettingsWindow::moreTag);
    window.present();
    EXPECT_EQ(window.currentTab(), SettingsWindow::moreTag);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("More Apps"));
}

// The content keeps 560 by 460 whatever the tab, and the texts are not clipped.
TEST_F(SettingsWindowTest, FixedSizeOnEveryTab) {
    SettingsWindow window(config);
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int index : {0, 1, 0}) {
        tabs(window)->setCurrentIndex(index);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), QSize(560, 460));
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
    }
    const auto texts = lumograph::ui::PrivacyTab::texts();
    ASSERT_EQ(texts.size(), 4);
    for (const QString& text : texts) {
        EXPECT_TRUE(text.contains(QStringLiteral("Lumograph")) || text.startsWith(QStringLiteral("Street")));
        EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Apple"))) << text.toStdString();
    }
}

// The More Apps window: fixed 440 by 400, no minimise or maximise button.
TEST_F(SettingsWindowTest, MoreAppsWindowIsFixed) {
    lumograph::ui::MoreAppsWindow window(config);
    window.present();
    EXPECT_EQ(window.size(), QSize(440, 400));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
}

// The menu command makes one window and brings the same one back, where it was left.
TEST_F(SettingsWindowTest, ShowMoreAppsWindowMakesOneWindow) {
    const auto windows = [] {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("moreAppsWindow")) ++count;
        return count;
    };
    // The window uses the application's own configuration: a fresh stamp in the (test
    // mode) cache folder keeps its refresh off the network.
    sidelist::MoreAppsLoader loader;
    loader.saveMeta({std::nullopt, std::nullopt, sidelist::MoreAppsLoader::referenceSeconds(loader.now())});
    ASSERT_FALSE(loader.isDue());
    lumograph::ui::showMoreAppsWindow();
    QWidget* first = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("moreAppsWindow")) first = w;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    first->close();
    first->move(first->pos() + QPoint(37, 11));
    const QPoint left = first->pos();
    lumograph::ui::showMoreAppsWindow();
    EXPECT_EQ(windows(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), left);
    first->hide();
}

// A window the window manager minimised anyway comes back from its command, on the tab
// asked for.
TEST_F(SettingsWindowTest, PresentRestoresMinimisedWindows) {
    SettingsWindow settings(config);
    lumograph::ui::MoreAppsWindow moreApps(config);
    for (QWidget* window : {static_cast<QWidget*>(&settings), static_cast<QWidget*>(&moreApps)}) {
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized()) << window->objectName().toStdString();
    }
    QSettings().setValue(SettingsWindow::tabKey, SettingsWindow::moreTag);
    settings.present();
    moreApps.present();
    for (QWidget* window : {static_cast<QWidget*>(&settings), static_cast<QWidget*>(&moreApps)}) {
        EXPECT_FALSE(window->isMinimized()) << window->objectName().toStdString();
        EXPECT_TRUE(window->isVisible()) << window->objectName().toStdString();
    }
    EXPECT_EQ(settings.currentTab(), SettingsWindow::moreTag);
}
