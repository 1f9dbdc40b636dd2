// What the detail pane and the inspector show, the window title and the subtitle.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>

#include "root_layout.h"
#include "window_placement.h"
#include "shell_fixture.h"

namespace lumograph::ui::testing {
namespace {

using RootLayout::Detail;
using RootLayout::Inspector;
using app::ViewMode;

// Runs each row through one shared shell and checks the choice twice: as the static functions
// derive it from the model, and as the live window shows it. The rows don't disturb each other
// because usePhotos replaces the report and clears the focus, the mode is set anew and a begun
// load is ended. An empty report leaves no inspector in either mode, and a running import swaps
// its emptyReport pane for pages.
TEST(RootLayout, DetailAndInspectorChoice) {
    ShellFixture shell;
    struct Case {
        const char* state;
        int photos;
        bool importing;
        ViewMode mode;
        bool focused;
        Detail detail;
        Inspector inspector;
    };
    const Case cases[] = {
        {"empty", 0, false, ViewMode::photo, false, Detail::emptyReport, Inspector::none},
        {"empty in pages mode", 0, false, ViewMode::pages, false, Detail::emptyReport, Inspector::none},
        {"first import running", 0, true, ViewMode::photo, false, Detail::pages, Inspector::none},
        {"photos, photo mode, focused", 3, false, ViewMode::photo, true, Detail::photo, Inspector::photo},
        {"photos, photo mode, no focus", 3, false, ViewMode::photo, false, Detail::pages, Inspector::report},
        {"photos, pages mode, focused", 3, false, ViewMode::pages, true, Detail::pages, Inspector::report},
        {"photos, pages mode, no focus", 3, false, ViewMode::pages, false, Detail::pages, Inspector::report},
        {"photos while importing", 3, true, ViewMode::photo, true, Detail::photo, Inspector::photo},
    };
    for (const Case& c : cases) {
        shell.usePhotos(c.photos);
        // Must follow usePhotos, which clears the focus. photoID(0) reads the first photo with a
        // bounds check, so a focused row needs at least one photo.
        if (c.focused) shell.model().setFocusID(shell.photoID(0));
        // usePhotos leaves the mode alone, so without this a row would inherit the one before it:
        // "photos while importing" follows a pages row and would not get its photo pane.
        shell.model().setMode(c.mode);
        if (c.importing) shell.model().beginBackgroundLoad();
        EXPECT_EQ(RootLayout::detail(shell.model()), c.detail) << c.state;
        EXPECT_EQ(RootLayout::inspector(shell.model()), c.inspector) << c.state;
        EXPECT_EQ(shell.window().detail(), c.detail) << c.state;
        EXPECT_EQ(shell.window().inspector(), c.inspector) << c.state;
        EXPECT_EQ(shell.window().inspectorView() != nullptr, c.inspector != Inspector::none) << c.state;
        auto* inspector = shell.window().findChild<QWidget*>(QStringLiteral("inspector"));
        // The widget named "inspector" has to exist in every row, even with nothing to inspect,
        // since it is used without a null check. isVisibleTo asks whether it would show if the
        // window did, so the window's own visibility doesn't matter.
        EXPECT_EQ(inspector->isVisibleTo(&shell.window()), c.inspector != Inspector::none) << c.state;
        if (c.importing) shell.model().endBackgroundLoad();
    }
}

// A focus ID counts only if the report holds a photo with it. usePhotos(2) makes photos from 1 and
// 2, so 999 matches neither, and the result is the same as with no focus.
TEST(RootLayout, FocusNamingNoPhotoCountsAsNoFocus) {
    ShellFixture shell;
    shell.usePhotos(2);
    shell.model().setFocusID(testID(999));
    EXPECT_EQ(RootLayout::detail(shell.model()), Detail::pages);
    EXPECT_EQ(RootLayout::inspector(shell.model()), Inspector::report);
}

TEST(RootLayout, TitleAndSubtitle) {
    ShellFixture shell;
    auto& model = shell.model();
    shell.usePhotos(0);
    EXPECT_EQ(shell.window().subtitleLabel()->text(), QString());
    // An empty title falls back to the application's name, but one of three spaces is kept as it
    // is: the title is not trimmed before the check.
    model.editReport([](Report& r) { r.settings.title = ""; });
    EXPECT_EQ(shell.window().windowTitle(), QStringLiteral("Lumograph"));
    model.editReport([](Report& r) { r.settings.title = "   "; });
    EXPECT_EQ(shell.window().windowTitle(), QStringLiteral("   "));
    model.editReport([](Report& r) { r.settings.title = "Roof repair"; });
    EXPECT_EQ(shell.window().windowTitle(), QStringLiteral("Roof repair"));

    // Each count picks its own singular or plural, so 1 and 2 are tried on both sides. No photos
    // gives an empty text whatever the page count, as with 0 and 3.
    EXPECT_EQ(RootLayout::subtitle(1, 1), QStringLiteral("1 photo \u00B7 1 page"));
    EXPECT_EQ(RootLayout::subtitle(2, 1), QStringLiteral("2 photos \u00B7 1 page"));
    EXPECT_EQ(RootLayout::subtitle(1, 2), QStringLiteral("1 photo \u00B7 2 pages"));
    EXPECT_EQ(RootLayout::subtitle(12, 4), QStringLiteral("12 photos \u00B7 4 pages"));
    EXPECT_EQ(RootLayout::subtitle(0, 3), QString());

    shell.usePhotos(2);
    // The page count is taken from the layout, so the test holds however many photos fit on a
    // page.
    const auto pages = static_cast<long long>(model.layout().pages.size());
    EXPECT_EQ(shell.window().subtitleLabel()->text(), RootLayout::subtitle(2, pages));
    // The subtitle keeps the window's margin of 16 from the left edge.
    QLabel* subtitle = shell.window().subtitleLabel();
    // Measures from contentsRect, where the text area begins, so margins inside the label count
    // towards the 16.
    EXPECT_EQ(subtitle->mapTo(&shell.window(), subtitle->contentsRect().topLeft()).x(), 16);
}

// The window is checked straight after each model call, with no event loop run between, so it has
// to follow the model synchronously.
TEST(RootLayout, RemovingTheLastPhotoDropsTheInspector) {
    ShellFixture shell;
    shell.usePhotos(1);
    shell.model().focus(shell.photoID(0));
    EXPECT_EQ(shell.window().inspector(), Inspector::photo);
    shell.model().removePhotos({shell.photoID(0)});
    EXPECT_EQ(shell.window().inspector(), Inspector::none);
    EXPECT_EQ(shell.window().detail(), Detail::emptyReport);
}

// The window fits its screen, and its minimum is its own: one on the central area alone
// would have the menu bar, toolbar and status bar added to it.
TEST(MainWindow, NameSizeAndMinimum) {
    ShellFixture shell;
    EXPECT_EQ(shell.window().objectName(), QStringLiteral("main"));
    EXPECT_TRUE(shell.window().screen()->availableGeometry().contains(shell.window().frameGeometry()));
    EXPECT_EQ(shell.window().centralWidget()->minimumSize(), QSize(0, 0));
    // boundedTo takes the smaller width and height, so this holds when the minimum exceeds
    // smallestSize in neither direction. Against 1100 x 680, a minimum of 1000 x 600 stays itself
    // and passes, while 1200 x 600 becomes 1100 x 600 and fails.
    EXPECT_EQ(shell.window().minimumSize(), WindowPlacement::smallestSize.boundedTo(shell.window().minimumSize()));
    EXPECT_NE(shell.window().findChild<QWidget*>(QStringLiteral("titlebarAccessorySlot")), nullptr);
}

// The views come from the factory, each made once, when first shown.
TEST(MainWindow, ViewsComeFromTheFactory) {
    // Not started yet: start() copies the views into the application's options, so makers set
    // after it would not be used.
    ShellFixture shell(false);
    std::map<std::string, int> made;
    const auto maker = [&made](const char* name) {
        return [&made, name](app::AppModel&, QWidget* parent) {
            ++made[name];
            auto* view = new QLabel(QString::fromLatin1(name), parent);
            // The object name is how the checks below tell which maker a shown view came from.
            view->setObjectName(QString::fromLatin1(name));
            return static_cast<QWidget*>(view);
        };
    };
    shell.views.sidebar = maker("sidebar");
    shell.views.emptyReport = maker("emptyReport");
    shell.views.pages = maker("pages");
    shell.views.photo = maker("photo");
    shell.views.reportInspector = maker("reportInspector");
    shell.views.photoInspector = maker("photoInspector");
    shell.start();
    EXPECT_EQ(made["sidebar"], 1);
    EXPECT_EQ(made["emptyReport"], 1);
    // Reading a missing key of the map inserts 0, so a maker that never ran counts as 0.
    EXPECT_EQ(made["pages"], 0);
    shell.usePhotos(2);
    shell.model().focus(shell.photoID(0));
    EXPECT_EQ(shell.window().detailView()->objectName(), QStringLiteral("photo"));
    EXPECT_EQ(shell.window().inspectorView()->objectName(), QStringLiteral("photoInspector"));
    // With the focus kept, the mode alone switches the panes. Pages are due after usePhotos and
    // twice here, the photo view after focus and once here, yet each maker may have run only once.
    shell.model().setMode(app::ViewMode::pages);
    shell.model().setMode(app::ViewMode::photo);
    shell.model().setMode(app::ViewMode::pages);
    EXPECT_EQ(shell.window().detailView()->objectName(), QStringLiteral("pages"));
    EXPECT_EQ(shell.window().inspectorView()->objectName(), QStringLiteral("reportInspector"));
    EXPECT_EQ(made["pages"], 1);
    EXPECT_EQ(made["photo"], 1);
}

}  // namespace
}  // namespace lumograph::ui::testing
