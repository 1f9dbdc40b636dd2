/*
 * Checks the menus of an application's menu bar: Close Window in a File menu, the Help menu and
 * the application menu. The CloseWindowTest fixture holds a main window with the menu bar and a
 * separate window without one; its tests activate a window first and then trigger the item or type
 * Ctrl+W, because the active window is the target. The other tests mostly build a MenuBaseline or
 * an ApplicationMenu on a local window and compare titles, shortcuts and the hooks that were
 * called.
 */
#include "menuwright/application_menu.h"
#include "menuwright/close_guard.h"
#include "menuwright/menu_baseline.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

#include "qt/qt_test_support.h"

namespace {

using namespace menuwright;

// Writes each separator as "-", so that one list comparison covers both the order of the items and
// their grouping.
QStringList titles(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}

// Gives false when the window does not become active within Qt's default wait; callers assert on
// it so that a test stops before acting on the wrong window.
bool activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A main window whose menu bar has an application File menu with Close Window in it,
// and a second, plain window standing in for the Settings window.
class CloseWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<QMainWindow>();
        main->setObjectName("main");
        QMenu* file = main->menuBar()->addMenu("File");
        file->addAction("Templates…");
        QAction* separator = file->addSeparator();
        file->addAction("Export PDF…");
        // The separator is passed as the item to insert before, which puts Close Window at the end
        // of the first group. The baseline is a temporary, so the action has to go on working
        // after it is gone.
        closeAction = MenuBaseline{CloseWindowAction::standard(), std::nullopt, {}}
                          .addCloseWindow(*file, separator, "en");
        fileMenu = file;
        settings = std::make_unique<QWidget>();
        settings->setObjectName("settings");
        auto* field = new QLineEdit(settings.get());
        field->setObjectName("field");
    }

    std::unique_ptr<QMainWindow> main;
    std::unique_ptr<QWidget> settings;
    QMenu* fileMenu = nullptr;
    QAction* closeAction = nullptr;
};

TEST_F(CloseWindowTest, SitsBeforeTheSaveGroupWithCtrlW) {
    EXPECT_EQ(titles(*fileMenu), (QStringList{"Templates…", "Close Window", "-", "Export PDF…"}));
    EXPECT_EQ(closeAction->objectName(), "closeWindow");
    EXPECT_EQ(closeAction->shortcut().toString(QKeySequence::NativeText), "Ctrl+W");
}

TEST_F(CloseWindowTest, ClosesTheActiveWindowOnly) {
    ASSERT_TRUE(activate(*main));
    // Activating settings second makes it the active window while main stays visible, so the test
    // tells the active window from one that is merely open.
    ASSERT_TRUE(activate(*settings));
    closeAction->trigger();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(main->isVisible());
}

// Ctrl+W typed in another window (even in its text field) closes that window.
TEST_F(CloseWindowTest, ShortcutWorksInEveryWindow) {
    ASSERT_TRUE(activate(*main));
    ASSERT_TRUE(activate(*settings));
    auto* field = settings->findChild<QLineEdit*>("field");
    field->setFocus();
    // The key goes to the field and not to the window, so the shortcut has to win over the field's
    // own key handling.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(main->isVisible());
}

// With the main window (and its menu bar) closed, the shortcut still closes the window
// that is left.
TEST_F(CloseWindowTest, ShortcutWorksWithTheMenuBarWindowClosed) {
    ASSERT_TRUE(activate(*main));
    // Closing main hides the menu bar with the action. Qt needs a visible widget holding the
    // action for an application shortcut, and settings is the only window left to be one.
    main->close();
    ASSERT_TRUE(activate(*settings));
    QTest::keyClick(settings.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(settings->isVisible());
}

TEST_F(CloseWindowTest, ClosesTheMainWindowWhenActive) {
    ASSERT_TRUE(activate(*main));
    QTest::keyClick(main.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(main->isVisible());
}

// A modal dialog is closed by its own buttons, not by Close Window.
TEST_F(CloseWindowTest, LeavesAModalDialogAlone) {
    ASSERT_TRUE(activate(*main));
    QDialog sheet(main.get());
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    closeAction->trigger();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(main->isVisible());
}

// A sheet on the main window does not keep another window from closing.
TEST_F(CloseWindowTest, ClosesAnotherWindowWhileTheMainWindowHasASheet) {
    ASSERT_TRUE(activate(*main));
    QDialog sheet(main.get());
    // A window-modal dialog blocks its parent window but not unrelated ones; an application-modal
    // one would keep settings from taking the key.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_TRUE(activate(*settings));
    QTest::keyClick(settings.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(main->isVisible());
}

TEST(CloseWindowAction, DoesNothingWithoutAnActiveWindow) {
    // A window still active from an earlier test would be the target of run(), so the test first
    // makes sure there is none.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    CloseWindowAction::standard().run();
    CloseWindowAction::guarded().run();
}

TEST(MenuBaselineTexts, SpanishTitles) {
    EXPECT_EQ(MenuBaseline::closeWindowTitle("es"), "Cerrar ventana");
    EXPECT_EQ(MenuBaseline::helpTitle("Lumograph", "es"), "Ayuda de Lumograph");
    EXPECT_EQ(MenuBaseline::closeWindowTitle("en"), "Close Window");
    EXPECT_EQ(MenuBaseline::helpTitle("Lumograph", "en"), "Lumograph Help");

    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu("File");
    int helped = 0;
    const MenuBaseline baseline{CloseWindowAction::standard(),
                                MenuHelp{"Lumograph", std::nullopt, [&] { ++helped; }},
                                {}};
    EXPECT_EQ(baseline.addCloseWindow(*file, nullptr, "es")->text(), "Cerrar ventana");
    QMenu* help = baseline.addHelpMenu(*window.menuBar(), "es");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(titles(*help), QStringList{"Ayuda de Lumograph"});
}

// The Help menu holds the one item, without a shortcut, and it runs the given action;
// extra items follow it.
TEST(MenuBaselineHelp, OneItemThenExtras) {
    QMainWindow window;
    int helped = 0;
    MenuBaseline baseline{CloseWindowAction::standard(),
                          MenuHelp{"Lumograph", std::nullopt, [&] { ++helped; }},
                          {}};
    QMenu* help = baseline.addHelpMenu(*window.menuBar(), "en");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(titles(*help), QStringList{"Lumograph Help"});
    auto* item = help->findChild<QAction*>("help");
    EXPECT_TRUE(item->shortcut().isEmpty());
    item->trigger();
    EXPECT_EQ(helped, 1);

    // A fresh menu bar keeps this Help menu apart from the first. The same baseline now has
    // helpItems, which receives the menu being built, so Release Notes lands behind the standard
    // item.
    QMainWindow other;
    baseline.helpItems = [](QMenu& menu) { menu.addAction("Release Notes"); };
    help = baseline.addHelpMenu(*other.menuBar(), "en");
    EXPECT_EQ(titles(*help), (QStringList{"Lumograph Help", "Release Notes"}));
}

TEST(MenuBaselineHelp, NoHelpItemNoHelpMenuButStillCloseWindow) {
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu("File");
    const MenuBaseline baseline{CloseWindowAction::standard(), std::nullopt, {}};
    EXPECT_EQ(baseline.addHelpMenu(*window.menuBar(), "en"), nullptr);
    // The one entry is File: without a help item, no empty Help menu is left in the bar.
    EXPECT_EQ(window.menuBar()->actions().size(), 1);
    EXPECT_NE(baseline.addCloseWindow(*file), nullptr);
    EXPECT_EQ(titles(*file), QStringList{"Close Window"});
}

// The help item opens its https address and nothing else.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler() calls this slot by its name, which is why the class needs Q_OBJECT and the
    // moc include at the end.
    void open(const QUrl& url) { opened << url; }
};

TEST(MenuHelp, OpensOnlyHttpsAddresses) {
    UrlCatcher catcher;
    // Handlers for all three schemes catch whatever gets through, so a refused address shows as a
    // missing entry and no real browser is started.
    for (const char* scheme : {"https", "http", "file"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    MenuHelp::opening("Lumograph", QUrl("https://example.com/mac/lumograph")).action();
    MenuHelp::opening("Lumograph", QUrl("http://example.com/mac/lumograph")).action();
    MenuHelp::opening("Lumograph", QUrl("file:///etc/passwd")).action();
    MenuHelp::opening("Lumograph", QUrl()).action();
    // The handlers point at a local object, so they are removed before it goes out of scope.
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("https://example.com/mac/lumograph")});
    EXPECT_FALSE(MenuHelp::opening("Lumograph", QUrl("https://example.com/")).shortcut);
}

// An application name with "&" is shown as it is, not as a mnemonic.
TEST(MenuBaselineHelp, AmpersandInTheNameIsShown) {
    QMainWindow window;
    const MenuBaseline baseline{CloseWindowAction::standard(),
                                MenuHelp::opening("Nuts & Bolts", QUrl("https://example.com/")),
                                {}};
    QMenu* help = baseline.addHelpMenu(*window.menuBar(), "en");
    // The doubled ampersand is Qt's escape: the action's text holds "&&" and the menu draws a
    // single "&".
    EXPECT_EQ(titles(*help), QStringList{"Nuts && Bolts Help"});
}

TEST(ApplicationMenu, ItemsInOrderCallTheirHooks) {
    QMainWindow window;
    QStringList called;
    // The hooks are filled in by position, with updates before more, although the menu lists More
    // Apps… before Check for Updates…. Swapping the two here would tie each item to the other's
    // hook.
    const ApplicationMenu app{"Lumograph",
                              [&] { called << "about"; },
                              [&] { called << "updates"; },
                              [&] { called << "more"; },
                              [&] { called << "settings"; },
                              [&] { called << "quit"; }};
    QMenu* menu = app.addTo(*window.menuBar());
    EXPECT_EQ(menu->title(), "Lumograph");
    EXPECT_EQ(window.menuBar()->actions().first(), menu->menuAction());
    EXPECT_EQ(titles(*menu), (QStringList{"About Lumograph", "More Apps…", "Check for Updates…",
                                          "-", "Settings…", "-", "Quit"}));
    auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
    EXPECT_EQ(item("settings")->shortcut().toString(QKeySequence::NativeText), "Ctrl+,");
    EXPECT_EQ(item("quit")->shortcut().toString(QKeySequence::NativeText), "Ctrl+Q");
    EXPECT_TRUE(item("about")->shortcut().isEmpty());
    for (const char* name : {"about", "checkForUpdates", "moreApps", "settings", "quit"})
        item(name)->trigger();
    EXPECT_EQ(called, (QStringList{"about", "updates", "more", "settings", "quit"}));
}

// Ctrl+, and Ctrl+Q work from another window than the one with the menu bar, also
// while a text field has focus.
TEST(ApplicationMenu, ShortcutsFromAnotherWindowsTextField) {
    QMainWindow window;
    int settings = 0;
    int quit = 0;
    ApplicationMenu app;
    app.appName = "Lumograph";
    app.settings = [&] { ++settings; };
    app.quit = [&] { ++quit; };
    app.addTo(*window.menuBar());
    // This window has no menu bar and the one that has is never shown, so the shortcuts can work
    // only if the actions reach this window as well.
    QWidget other;
    auto* field = new QLineEdit(&other);
    ASSERT_TRUE(activate(other));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(field->text(), "");
}

TEST(ApplicationMenu, EmptyHooksAreLeftOutButQuitStays) {
    QMainWindow window;
    ApplicationMenu app;
    app.appName = "Lumograph";
    QMenu* menu = app.addTo(*window.menuBar());
    // Quit stays although its own hook is empty too, and the separators go with the groups they
    // divide, so no stray "-" comes before it.
    EXPECT_EQ(titles(*menu), QStringList{"Quit"});
}

}  // namespace

#include "menu_baseline_test.moc"
