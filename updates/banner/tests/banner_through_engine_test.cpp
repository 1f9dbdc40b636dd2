// The bar's buttons answer the updater: a scheduled check of the fake engine finds an
// update, the bar shows it in a real window, and what the user presses is the reply the
// engine gets.
#include "banner_fakes.h"
#include "updates/banner/update_banner_host.h"
#include "updates/banner/update_banner_view.h"
#include "updates/framework/fake_update_engine.h"
#include "updates/framework/updater_window.h"
#include "updates/update_banner_controller.h"

#include "recording_user_driver.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace lumograph {
namespace {

using namespace lumograph::testing;
using updates::FakeUpdateEngine;
using updates::UpdateChoice;

// Notes are marked as HTML, which the popover has to convert; with no notes, both the text and its
// format stay unset.
updates::UpdateItem item(const QString& notes = {}) {
    updates::UpdateItem i;
    i.version = QStringLiteral("2.1");
    i.displayVersion = QStringLiteral("2.1");
    if (!notes.isEmpty()) {
        i.releaseNotes = notes;
        i.releaseNotesFormat = QStringLiteral("html");
    }
    return i;
}

const updates::UserUpdateState scheduled{false, updates::UpdateStage::notDownloaded};

// A controller over the fake engine and a recording standard driver, with the real window
// host, and one active document window.
struct EngineRig : BannerRig {
    // The banner lives in the base, so it is built before the controller that uses it and
    // destroyed after it. The window is declared last and goes first.
    std::unique_ptr<UpdateBannerController> controller;
    // This pointer and the next are borrowed: the objects belong to the controller's side and must
    // not be used once it is gone.
    FakeUpdateEngine* engine = nullptr;
    RecordingUserDriver* standard = nullptr;
    std::unique_ptr<QMainWindow> window = documentWindow(900, 600);

    EngineRig() {
        UpdateBannerController::Hooks hooks;
        hooks.makeStandardDriver = [] { return std::make_unique<RecordingUserDriver>(); };
        // Ownership leaves with the return, so the pointer is noted first. The tests use engine as
        // soon as the rig exists, which means this hook has to have run by the end of the
        // constructor.
        hooks.makeEngine = [this](updates::UserDriver& driver) {
            auto made = std::make_unique<FakeUpdateEngine>(driver);
            engine = made.get();
            return made;
        };
        controller = std::make_unique<UpdateBannerController>(true, banner, hooks);
        // The cast is valid only because makeStandardDriver above creates a RecordingUserDriver;
        // change the two together.
        standard = static_cast<RecordingUserDriver*>(&controller->userDriver().standard());
        // GoogleTest's ASSERT macros cannot be used in a constructor, hence EXPECT. The window has
        // to be active before an update is found, because the host chooses it for the bar.
        EXPECT_TRUE(activate(window.get()));
    }
    // Asks for the bar on each call, since it appears with an offer and goes with the answer.
    // Returns null when there is no bar or no button of that name.
    QPushButton* button(const char* name) {
        QWidget* bar = banner.host().bar();
        return bar ? bar->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }
};

TEST(UpdateBannerThroughEngine, EachButtonIsTheReply) {
    const std::pair<const char*, UpdateChoice> rows[] = {
        {"updateBannerLater", UpdateChoice::dismiss},
        {"updateBannerSkip", UpdateChoice::skip},
        {"updateBannerInstall", UpdateChoice::install},
    };
    for (const auto& [name, reply] : rows) {
        // A new rig for each row starts with no replies, so comparing with a one-element list
        // proves that the press replied exactly once.
        EngineRig rig;
        rig.engine->sendUpdateFound(item(), scheduled);
        ASSERT_EQ(rig.banner.host().window(), rig.window.get()) << name;
        EXPECT_EQ(rig.badge.text(), QStringLiteral("1"));
        // Showing the bar is not an answer yet, and the standard driver has not been called, so
        // the update is not presented twice.
        EXPECT_TRUE(rig.engine->foundReplies.empty());
        EXPECT_TRUE(rig.standard->calls.isEmpty());
        QTest::mouseClick(rig.button(name), Qt::LeftButton);
        EXPECT_EQ(rig.engine->foundReplies, std::vector<UpdateChoice>{reply}) << name;
        EXPECT_EQ(rig.badge.text(), std::nullopt);
        EXPECT_EQ(rig.banner.host().bar(), nullptr);
    }
}

// "Install" from the keyboard, then the download window is centred on the bar's window.
TEST(UpdateBannerThroughEngine, InstallShortcutThenCentredDownload) {
    EngineRig rig;
    rig.window->move(100, 80);
    rig.engine->sendUpdateFound(item(), scheduled);
    ASSERT_NE(rig.banner.host().bar(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rig.banner.host().bar()->isVisible(); }));
    // Taken before the key press, because installing removes the bar and the window's place is
    // still needed for the comparison.
    const QRect frame = rig.window->frameGeometry();
    QTest::keyClick(rig.window.get(), Qt::Key_I, UpdateBannerView::shortcutModifiers);
    EXPECT_EQ(rig.engine->foundReplies, std::vector<UpdateChoice>{UpdateChoice::install});

    QWidget progress;
    // Centring moves only visible windows marked as the updater's, so both the mark and show()
    // have to come before the download starts.
    updates::markAsUpdaterWindow(&progress);
    progress.resize(300, 100);
    progress.show();
    ASSERT_TRUE(waitUntil([&] { return progress.isVisible(); }));
    rig.engine->sendDownloadInitiated();
    const QPoint centre = progress.frameGeometry().center();
    // QRect::center() drops halves: a frame 900 wide at x = 100 spans 100 to 999 and has its
    // centre at 549, not 550. Frames of odd and even size can therefore differ by a pixel.
    EXPECT_LE(std::abs(centre.x() - frame.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - frame.center().y()), 1);
}

// Return in the notes popover installs through the engine.
TEST(UpdateBannerThroughEngine, PopoverInstallReplies) {
    EngineRig rig;
    rig.engine->sendUpdateFound(item(QStringLiteral("<ul><li>Faster export</li></ul>")), scheduled);
    auto* view = qobject_cast<UpdateBannerView*>(rig.banner.host().bar());
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(rig.button("updateBannerWhatsNew"), Qt::LeftButton);
    ASSERT_TRUE(view->showNotes());
    EXPECT_EQ(view->popover()->findChild<QTextEdit*>(QStringLiteral("updateBannerNotesText"))->toPlainText(),
              QStringLiteral("\u2022 Faster export"));
    // The key goes to the popover itself, so this tests the popover's own handling of Return and
    // not the window's install shortcut.
    QTest::keyClick(view->popover(), Qt::Key_Return);
    EXPECT_EQ(rig.engine->foundReplies, std::vector<UpdateChoice>{UpdateChoice::install});
}

// The engine dismissing the update takes the bar down without a reply.
TEST(UpdateBannerThroughEngine, DismissalRemovesTheBar) {
    EngineRig rig;
    rig.engine->sendUpdateFound(item(), scheduled);
    ASSERT_NE(rig.banner.host().bar(), nullptr);
    rig.engine->sendDismiss();
    EXPECT_EQ(rig.banner.host().bar(), nullptr);
    // The offer has to go along with the widget: one still held would be shown again in the next
    // window that becomes active.
    EXPECT_FALSE(rig.banner.offer());
    EXPECT_EQ(rig.badge.text(), std::nullopt);
    EXPECT_TRUE(rig.engine->foundReplies.empty());
}

}  // namespace
}  // namespace lumograph
