// The menu bar: enabled states over the model's states, what each item and toolbar
// control calls, and shortcuts pressed in a text field.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <map>

#include "about_box.h"
#include "shell_fixture.h"

namespace lumograph::ui::testing {
namespace {

using app::ViewMode;

const char* const photoItems[] = {"showPhoto", "moveUp",  "moveDown", "rotateRight", "rotateLeft",
                                  "useOnCover", "swapPair", "unpair",  "removeFromReport"};

// The cases run in order on one shell, so a state would leak into the next if a setup did not
// begin with usePhotos(). An expected map lists just the items worth checking in that state; an
// item left out of it is not tested there, so a new menu item needs an entry to be covered.
TEST(Menus, EnabledStatesFollowTheModel) {
    ShellFixture shell;
    struct Case {
        const char* state;
        std::function<void(ShellFixture&)> setUp;
        std::map<std::string, bool> expected;
    };
    const std::vector<Case> cases = {
        {"empty report",
         [](ShellFixture& s) { s.usePhotos(0); },
         {{"exportPDF", false}, {"exportZIP", false}, {"pairInOrder", false}, {"pairByName", false},
          {"showPhoto", false}, {"showPages", true}, {"previousPhoto", true}, {"nextPhoto", true},
          {"moveUp", false}, {"moveDown", false}, {"rotateRight", false}, {"rotateLeft", false},
          {"pair", false}, {"swapPair", false}, {"unpair", false}, {"useOnCover", false},
          {"removeFromReport", false}, {"addPhotos", true}, {"addFromPictures", true}, {"newReport", true},
          {"templates", true}, {"newSection", true}, {"sections", true}}},
        {"one photo, not focused",
         [](ShellFixture& s) { s.usePhotos(1); },
         {{"exportPDF", true}, {"exportZIP", true}, {"pairInOrder", false}, {"pairByName", false},
          {"showPhoto", false}, {"removeFromReport", false}, {"pair", false}}},
        {"one photo, focused",
         [](ShellFixture& s) {
             s.usePhotos(1);
             // With a single photo, focusing it enables the commands that act on one photo, but
             // Pair stays off because there is no other photo to pair it with.
             s.model().focus(s.photoID(0));
         },
         {{"showPhoto", true}, {"moveUp", true}, {"rotateRight", true}, {"useOnCover", true},
          {"removeFromReport", true}, {"pair", false}, {"swapPair", false}, {"unpair", false}}},
        {"photos, nothing focused or selected",
         [](ShellFixture& s) { s.usePhotos(3); },
         {{"exportPDF", true}, {"pairInOrder", true}, {"pairByName", true}, {"showPhoto", false},
          {"moveUp", false}, {"rotateLeft", false}, {"useOnCover", false}, {"removeFromReport", false},
          {"pair", false}, {"showPages", true}, {"previousPhoto", true}, {"nextPhoto", true}}},
        {"two selected, none focused",
         [](ShellFixture& s) {
             s.usePhotos(3);
             // Two selected photos are enough for Pair and Remove from Report. Commands that need
             // one particular photo, such as Rotate Right, stay off because a selection does not
             // stand in for the focus.
             s.model().setSelection({s.photoID(0), s.photoID(2)});
         },
         {{"removeFromReport", true}, {"pair", true}, {"showPhoto", false}, {"rotateRight", false},
          {"swapPair", false}}},
        {"focused photo in a pair",
         [](ShellFixture& s) {
             s.usePhotos(3);
             s.model().focus(s.photoID(0));
             // Nothing but the focus is set here, so the pair is made from the focused photo and
             // one the model chooses. Once it is paired, Pair gives way to Swap and Unpair.
             s.model().pairSelection();
         },
         {{"swapPair", true}, {"unpair", true}, {"pair", false}, {"showPhoto", true}}},
        {"focused photo, first of three",
         [](ShellFixture& s) {
             s.usePhotos(3);
             // Compare with the next case: focus on the first of three photos enables Pair, focus
             // on the last does not. A focused photo is paired with one that comes after it, so
             // the last has no partner.
             s.model().focus(s.photoID(0));
         },
         {{"pair", true}, {"swapPair", false}, {"unpair", false}}},
        {"focused last photo",
         [](ShellFixture& s) {
             s.usePhotos(3);
             s.model().focus(s.photoID(2));
         },
         {{"pair", false}}},
    };
    for (const Case& c : cases) {
        c.setUp(shell);
        shell.closeAll();
        for (const auto& [name, enabled] : c.expected) {
            QAction* item = shell.action(name.c_str());
            // A misspelt or renamed item ends the test here with its name, before the null pointer
            // is used on the next line.
            ASSERT_NE(item, nullptr) << name;
            EXPECT_EQ(item->isEnabled(), enabled) << c.state << ": " << name;
        }
    }
}

// The enabled states are read straight after each trigger, with no menu opened and no event loop
// run. The items therefore have to follow the model at once, and not wait until their menu is
// about to show.
TEST(Menus, UnpairDisablesThePairItemsAgain) {
    ShellFixture shell;
    shell.usePhotos(3);
    shell.model().focus(shell.photoID(0));
    shell.action("pair")->trigger();
    EXPECT_TRUE(shell.action("unpair")->isEnabled());
    shell.action("unpair")->trigger();
    EXPECT_FALSE(shell.action("unpair")->isEnabled());
    EXPECT_FALSE(shell.action("swapPair")->isEnabled());
}

// One shell serves the whole test. What the fixture records, such as the panels asked for and the
// update checks, adds up across the steps, so the expected counts depend on the order of the steps
// and on which commands came before.
TEST(Menus, EachItemCallsItsOperation) {
    ShellFixture shell;
    auto& model = shell.model();
    // Closing first lowers the flags an earlier step raised, so a later check cannot pass on an
    // old one. The focus goes to the second of four photos because it has neighbours on both
    // sides: moving up or down, and going to the previous or next photo, all have somewhere to go.
    const auto fresh = [&] {
        shell.closeAll();
        shell.usePhotos(4);
        model.focus(shell.photoID(1));
    };

    fresh();
    shell.action("addPhotos")->trigger();
    EXPECT_EQ(shell.desktop->openPanels.size(), 1u);

    fresh();
    shell.action("newReport")->trigger();
    EXPECT_TRUE(model.newReportConfirm());

    fresh();
    shell.action("templates")->trigger();
    EXPECT_TRUE(model.templatesShown());

    fresh();
    shell.action("exportPDF")->trigger();
    EXPECT_TRUE(model.exportShown());

    fresh();
    shell.action("exportZIP")->trigger();
    EXPECT_EQ(shell.desktop->savePanels.size(), 1u);

    fresh();
    // Starting from the pages view makes Show Photo cause a real change, whatever mode the steps
    // before left.
    model.setMode(ViewMode::pages);
    shell.action("showPhoto")->trigger();
    EXPECT_EQ(model.mode(), ViewMode::photo);
    shell.action("showPages")->trigger();
    EXPECT_EQ(model.mode(), ViewMode::pages);

    fresh();
    shell.action("nextPhoto")->trigger();
    // The focus goes from index 1 to 2, then back twice, through 1 to 0.
    EXPECT_EQ(model.focusID(), shell.photoID(2));
    shell.action("previousPhoto")->trigger();
    shell.action("previousPhoto")->trigger();
    EXPECT_EQ(model.focusID(), shell.photoID(0));

    fresh();
    // The count is taken before the command, as the new name is built from it: with one section
    // present, the new one is "Section 2". It is added at the end and becomes the current section.
    const std::size_t sections = model.report().sections.size();
    shell.action("newSection")->trigger();
    EXPECT_TRUE(model.sectionsShown());
    ASSERT_EQ(model.report().sections.size(), sections + 1);
    EXPECT_EQ(model.report().sections.back().name, "Section " + std::to_string(sections + 1));
    EXPECT_EQ(model.currentSection(), model.report().sections.back().id);

    fresh();
    shell.action("sections")->trigger();
    EXPECT_TRUE(model.sectionsShown());

    fresh();
    shell.action("pairInOrder")->trigger();
    // Four photos taken in order make two pairs.
    EXPECT_EQ(model.report().pairs.size(), 2u);
    EXPECT_TRUE(model.notice().has_value());

    fresh();
    shell.action("pairByName")->trigger();
    EXPECT_TRUE(model.notice().has_value());

    fresh();
    shell.action("moveUp")->trigger();
    EXPECT_EQ(model.report().photos.front().id, shell.photoID(0));
    // The focus stays with the photo that moved, so the focused photo is now the first one.
    EXPECT_EQ(*model.focusID(), model.report().photos.front().id);
    fresh();
    // The id is taken before the move, so the check follows the photo itself: it starts at index 1
    // and must be found at index 2.
    const Uuid second = shell.photoID(1);
    shell.action("moveDown")->trigger();
    EXPECT_EQ(model.report().photos.at(2).id, second);

    fresh();
    shell.action("rotateRight")->trigger();
    EXPECT_EQ(model.focusedPhoto()->quarterTurns, 1);
    shell.action("rotateLeft")->trigger();
    shell.action("rotateLeft")->trigger();
    // Quarter turns wrap around instead of going negative: one turn right gives 1, then two turns
    // left give 0 and 3.
    EXPECT_EQ(model.focusedPhoto()->quarterTurns, 3);

    fresh();
    shell.action("pair")->trigger();
    ASSERT_EQ(model.report().pairs.size(), 1u);
    // This is a copy, taken because Swap changes the pair in place. After the swap the other photo
    // must be the "before" one.
    const Uuid before = model.report().pairs.front().before;
    shell.action("swapPair")->trigger();
    EXPECT_NE(model.report().pairs.front().before, before);
    shell.action("unpair")->trigger();
    EXPECT_TRUE(model.report().pairs.empty());

    fresh();
    const auto revision = model.revision();
    shell.action("useOnCover")->trigger();
    EXPECT_EQ(model.report().settings.coverPhoto, shell.photoID(1));
    EXPECT_TRUE(model.report().settings.coverShowsPhoto);
    // The one command sets both the cover photo and the flag that shows it, and the revision rises
    // by exactly 2. Merging the two into one edit, or adding a third, would make this check fail.
    EXPECT_EQ(model.revision(), revision + 2);

    fresh();
    shell.action("removeFromReport")->trigger();
    EXPECT_EQ(model.removeConfirm(), app::PhotoIDs{shell.photoID(1)});
    fresh();
    // The selection leaves out the photo at index 1, which fresh() focused. The request must name
    // the three selected photos and not that one; with no selection, as above, it names the
    // focused photo.
    model.setSelection({shell.photoID(0), shell.photoID(2), shell.photoID(3)});
    shell.action("removeFromReport")->trigger();
    EXPECT_EQ(model.removeConfirm(), (app::PhotoIDs{shell.photoID(0), shell.photoID(2), shell.photoID(3)}));
    EXPECT_EQ(model.report().photos.size(), 4u);  // only asked

    fresh();
    shell.action("checkForUpdates")->trigger();
    EXPECT_EQ(shell.updateChecks, 1);
    shell.action("moreApps")->trigger();
    EXPECT_EQ(shell.moreApps, 1);
    shell.action("quit")->trigger();
    // The fixture counts the quit instead of ending the process, which is why the Settings and
    // About steps can still run on the same shell.
    EXPECT_EQ(shell.quits, 1);

    shell.action("settings")->trigger();
    ASSERT_NE(shell.app->settingsWindow(), nullptr);
    EXPECT_TRUE(shell.app->settingsWindow()->isVisible());
    shell.app->settingsWindow()->close();

    shell.action("about")->trigger();
    auto* about = shell.window().findChild<AboutBox*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // Settings was opened before this, yet exactly one activation is expected by this point in the
    // test.
    EXPECT_EQ(shell.desktop->activations, 1);
    EXPECT_TRUE(AboutBox::credits().contains(QStringLiteral("\n\nPrivacy: your photos stay on this computer.")));
    about->close();
}

TEST(Menus, RaisingARaisedFlagChangesNothing) {
    ShellFixture shell;
    shell.action("templates")->trigger();
    int changes = 0;
    // The counter is connected after the first trigger has raised the flag, so it sees just what
    // the second trigger does. The mode check below is built the same way.
    QObject::connect(&shell.model(), &app::AppModel::templatesShownChanged, [&] { ++changes; });
    shell.action("templates")->trigger();
    EXPECT_EQ(changes, 0);
    shell.usePhotos(2);
    shell.action("showPages")->trigger();
    int modeChanges = 0;
    QObject::connect(&shell.model(), &app::AppModel::modeChanged, [&] { ++modeChanges; });
    shell.action("showPages")->trigger();
    EXPECT_EQ(modeChanges, 0);
}

TEST(Menus, FileMenuOrderAndTexts) {
    ShellFixture shell;
    auto* file = shell.window().menuBar()->findChild<QMenu*>(QStringLiteral("fileMenu"));
    ASSERT_NE(file, nullptr);
    QStringList titles;
    // Separators are written as "-" so that the grouping is compared along with the order. The
    // texts must match exactly, and QAction::text() keeps a mnemonic's "&", so adding one would
    // fail here as well.
    for (QAction* item : file->actions()) titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(titles, (QStringList{"Add Folder or Photos…", "Add from Pictures Folder…", "-", "New Report…",
                                   "Templates…", "Close Window", "-", "Export PDF…", "Export Originals as ZIP…"}));
    QStringList menus;
    for (QAction* menu : shell.window().menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"Lumograph", "File", "Edit", "Report", "Photo", "Help"}));
}

TEST(Toolbar, ControlsCallTheirOperations) {
    ShellFixture shell;
    auto& model = shell.model();
    shell.usePhotos(0);
    // An empty report has nothing to view or export, but adding photos and choosing a template
    // must still be possible, as those are ways to begin.
    EXPECT_FALSE(shell.control("viewPicker")->isEnabled());
    EXPECT_FALSE(shell.control("export")->isEnabled());
    EXPECT_TRUE(shell.control("addPhotos")->isEnabled());
    EXPECT_TRUE(shell.control("templates")->isEnabled());

    shell.usePhotos(2);
    EXPECT_TRUE(shell.control("viewPicker")->isEnabled());
    // Clicking Pages and then Photo makes the second click a real change, whichever view was shown
    // at first.
    shell.control<QToolButton>("viewPages")->click();
    EXPECT_EQ(model.mode(), ViewMode::pages);
    shell.control<QToolButton>("viewPhoto")->click();
    EXPECT_EQ(model.mode(), ViewMode::photo);

    shell.control<QToolButton>("templates")->click();
    EXPECT_TRUE(model.templatesShown());
    shell.closeAll();
    shell.control<QToolButton>("export")->click();
    EXPECT_TRUE(model.exportShown());
    shell.closeAll();

    auto* add = shell.control<QToolButton>("addPhotos");
    ASSERT_NE(add->menu(), nullptr);
    add->menu()->findChild<QAction*>(QStringLiteral("addFolderOrPhotos"))->trigger();
    EXPECT_EQ(shell.desktop->openPanels.size(), 1u);
    add->menu()->findChild<QAction*>(QStringLiteral("addFromPictures"))->trigger();
    EXPECT_TRUE(model.photosPickerShown());
    shell.closeAll();
    // The flag is seen to be down before the menu bar's item is triggered, so the next check
    // proves that this item raises it too, and not the toolbar's menu alone.
    EXPECT_FALSE(model.photosPickerShown());
    shell.action("addFromPictures")->trigger();
    EXPECT_TRUE(model.photosPickerShown());
    shell.closeAll();

    // The expected text comes from Shortcuts, so the tooltip has to follow when the shortcut is
    // changed there.
    EXPECT_TRUE(shell.control<QToolButton>("export")->toolTip().contains(Shortcuts::text(Shortcuts::exportPDF())));
}

TEST(Toolbar, ProgressShowsWhileImporting) {
    ShellFixture shell;
    // isVisible() is true for a child just when its window is shown too, so without this the
    // progress control could never count as visible.
    shell.window().show();
    EXPECT_FALSE(shell.control("importProgress")->isVisible());
    shell.model().beginBackgroundLoad();
    EXPECT_TRUE(waitUntil([&] { return shell.control("importProgress")->isVisible(); }, 2000));
    shell.model().endBackgroundLoad();
    EXPECT_TRUE(waitUntil([&] { return !shell.control("importProgress")->isVisible(); }, 2000));
}

// Every menu shortcut pressed in a caption field: where the field acts on the key, no
// command fires; the keys text fields take (deleting a word, the end of the line) reach
// the field.
TEST(Menus, ShortcutsInATextFieldDoNotFireCollidingCommands) {
    // Shortcuts are collected from the menus themselves, so a new menu command is covered without
    // being listed here. Each is pressed with the caption focused, and the test compares two
    // results: whether the field changed and whether a command fired.
    ShellFixture shell;
    auto& window = shell.window();
    auto* caption = new QLineEdit(window.centralWidget());
    caption->setObjectName(QStringLiteral("caption"));
    window.show();
    QApplication::setActiveWindow(&window);
    // Window shortcuts work in the active window, so the test waits for activation; otherwise a
    // command might stay silent for the wrong reason.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, 2000));

    std::vector<QAction*> commands;
    for (QAction* item : window.menuBar()->findChildren<QAction*>()) {
        if (item->shortcut().isEmpty() || item->objectName() == QLatin1String("quit")) continue;
        auto* owner = qobject_cast<QMenu*>(item->parent());
        if (owner && owner->title() == QLatin1String("Edit")) continue;  // those act on the field
        commands.push_back(item);
    }
    // If the search found few or no items, the loops below would pass without testing much. This
    // lower bound catches that.
    ASSERT_GE(commands.size(), 15u);
    QAction* fired = nullptr;
    for (QAction* item : commands) QObject::connect(item, &QAction::triggered, [&fired, item] { fired = item; });

    // Rebuilds the whole starting state before each key, since the command fired last may have
    // closed the window, opened a sheet, or moved or removed photos. Returns whether the field
    // acted, judged by its text and cursor.
    const auto press = [&](const QKeySequence& keys) {
        shell.closeAll();
        shell.usePhotos(4);
        shell.model().focus(shell.photoID(1));
        if (!window.isVisible()) window.show();
        QApplication::setActiveWindow(&window);
        caption->show();
        caption->raise();
        caption->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), caption);
        caption->setText(QStringLiteral("hello world"));
        // The cursor sits between "hello" and the space, so deleting in either direction or moving
        // either way leaves a visible difference. Delete, for example, gives "helloworld", and End
        // moves the cursor from 5 to 11.
        caption->setCursorPosition(5);
        fired = nullptr;
        QTest::keySequence(caption, keys);
        return caption->text() != QStringLiteral("hello world") || caption->cursorPosition() != 5;
    };

    for (QAction* item : commands) {
        const bool fieldActed = press(item->shortcut());
        // A key may act on the field, fire a command or do neither; what fails is both from one
        // press.
        EXPECT_FALSE(fieldActed && fired) << item->objectName().toStdString() << " "
                                          << item->shortcut().toString().toStdString();
        // The shortcut just pressed may have opened the Settings window. It is closed so that the
        // main window can be the active one for the next key.
        if (auto* settings = shell.app->settingsWindow()) settings->close();
    }
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_E)}) {
        // These two keys must not belong to any command at all, which is stricter than the check
        // above. Pressing them then shows that nothing fires by another way.
        for (QAction* item : commands) EXPECT_NE(item->shortcut(), keys) << item->objectName().toStdString();
        press(keys);
        EXPECT_EQ(fired, nullptr) << keys.toString().toStdString();
    }
    // Keys the field leaves alone still reach their commands.
    EXPECT_FALSE(press(Shortcuts::rotateRight()));
    EXPECT_EQ(fired, shell.action("rotateRight"));
    // Delete belongs to the field while it has focus.
    EXPECT_TRUE(press(Shortcuts::removeFromReport()));
    EXPECT_EQ(fired, nullptr);
    // Outside text fields Delete asks to remove the focused photo.
    press(QKeySequence());
    // The press with an empty sequence sent no key; it restored four photos with the second
    // focused and cleared the record of the last command. With the caption no longer focused,
    // Delete goes to the window and reaches the menu command.
    caption->clearFocus();
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(fired, shell.action("removeFromReport"));
    EXPECT_EQ(shell.model().removeConfirm(), app::PhotoIDs{shell.photoID(1)});
    // Ctrl+Backspace deletes the word before the cursor.
    press(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    // From position 5 the word to the left is "hello", so the space and "world" remain.
    EXPECT_EQ(caption->text(), QStringLiteral(" world"));
}

}  // namespace
}  // namespace lumograph::ui::testing
