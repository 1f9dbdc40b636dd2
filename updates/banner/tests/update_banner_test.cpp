// The bar's model: the order of present and finish, the badge, the announcement, the frame
// it remembers and the display name.
#include "banner_fakes.h"
#include "updates/banner/update_banner_host.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumograph {
namespace {

using namespace lumograph::testing;

const std::string announcement =
    "announce Lumograph 2.1 is available. The update bar is at the top of the window.";

// present: offer, handler, badge, bar in the window, then the announcement; finish: frame,
// offer gone, bar gone, badge cleared, then the handler once.
TEST(UpdateBanner, PresentThenFinishInOrder) {
    BannerRig rig;
    auto window = documentWindow();
    ASSERT_TRUE(activate(window.get()));
    int offerChanges = 0;
    QObject::connect(&rig.banner, &UpdateBanner::offerChanged, [&] {
        rig.log.push_back(rig.banner.offer() ? "offer set" : "offer none");
        ++offerChanges;
    });
    std::vector<UpdateBannerChoice> answers;
    rig.banner.present(offer(), [&](UpdateBannerChoice c) {
        answers.push_back(c);
        rig.log.push_back("handler");
        // By now the model has let go of everything.
        EXPECT_FALSE(rig.banner.offer());
        EXPECT_FALSE(rig.banner.handler());
        EXPECT_EQ(rig.banner.host().window(), nullptr);
        EXPECT_FALSE(rig.banner.badgeIsOurs());
    });
    EXPECT_EQ(rig.banner.host().window(), window.get());
    EXPECT_TRUE(rig.banner.host().isObserving());
    EXPECT_EQ(rig.log, (EventLog{"offer set", "badge 1", announcement}));

    rig.log.clear();
    rig.banner.finish(UpdateBannerChoice::later);
    EXPECT_EQ(rig.log, (EventLog{"offer none", "badge none", "handler"}));
    EXPECT_EQ(answers, std::vector<UpdateBannerChoice>{UpdateBannerChoice::later});
    EXPECT_EQ(rig.badge.text(), std::nullopt);
    EXPECT_FALSE(rig.banner.host().isObserving());
    EXPECT_EQ(offerChanges, 2);

    // A second finish calls nothing.
    rig.banner.finish(UpdateBannerChoice::install);
    EXPECT_EQ(answers.size(), 1u);
}

// With the application's announcement function set, the news goes there (and shows as
// long as the application's other announcements), not to the announcer.
TEST(UpdateBanner, AnnouncesThroughTheApplicationWhenAsked) {
    BannerRig rig;
    rig.banner.setAttachesToWindows(false);
    QStringList announced;
    rig.banner.setAnnounceFunction([&](const QString& text) { announced << text; });
    rig.banner.present(offer(), {});
    EXPECT_EQ(announced, QStringList{QStringLiteral("Lumograph 2.1 is available. The update bar is at the top of the window.")});
    EXPECT_EQ(rig.log, (EventLog{"badge 1"}));
}

// Another badge showing stays, before and after.
TEST(UpdateBanner, LeavesAForeignBadgeAlone) {
    BannerRig rig;
    rig.badge.setText(QStringLiteral("3"));
    rig.banner.setAttachesToWindows(false);
    rig.banner.present(offer(), {});
    EXPECT_EQ(rig.badge.text(), QStringLiteral("3"));
    EXPECT_FALSE(rig.banner.badgeIsOurs());
    rig.banner.finish(UpdateBannerChoice::later);
    EXPECT_EQ(rig.badge.text(), QStringLiteral("3"));
}

// The frame remembered: the bar's window, else the target window, else none.
TEST(UpdateBanner, FinishRemembersTheRightFrame) {
    BannerRig rig;
    {
        auto window = documentWindow(700, 500);
        window->move(40, 50);
        ASSERT_TRUE(activate(window.get()));
        rig.banner.present(offer(), {});
        ASSERT_EQ(rig.banner.host().window(), window.get());
        rig.banner.finish(UpdateBannerChoice::later);
        EXPECT_EQ(rig.banner.lastFrame(), window->frameGeometry());
    }
    {
        rig.banner.setAttachesToWindows(false);
        auto window = documentWindow(640, 480);
        window->move(10, 20);
        ASSERT_TRUE(activate(window.get()));
        rig.banner.present(offer(), {});
        EXPECT_EQ(rig.banner.host().window(), nullptr);
        rig.banner.finish(UpdateBannerChoice::later);
        EXPECT_EQ(rig.banner.lastFrame(), window->frameGeometry());
    }
    rig.banner.present(offer(), {});
    rig.banner.finish(UpdateBannerChoice::later);
    EXPECT_EQ(rig.banner.lastFrame(), std::nullopt);
}

// The same offer again: no notification, a new bar, and the new handler only.
TEST(UpdateBanner, EqualOfferReplacesHandlerAndBarQuietly) {
    BannerRig rig;
    auto window = documentWindow();
    ASSERT_TRUE(activate(window.get()));
    QSignalSpy changes(&rig.banner, &UpdateBanner::offerChanged);
    int first = 0;
    int second = 0;
    rig.banner.present(offer(), [&](UpdateBannerChoice) { ++first; });
    QPointer<QWidget> firstBar = rig.banner.host().bar();
    rig.banner.present(offer(), [&](UpdateBannerChoice) { ++second; });
    EXPECT_EQ(changes.count(), 1);
    EXPECT_NE(rig.banner.host().bar(), firstBar.data());
    EXPECT_EQ(rig.banner.host().window(), window.get());
    EXPECT_TRUE(waitUntil([&] { return firstBar.isNull(); }));
    rig.banner.finish(UpdateBannerChoice::skip);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// The handler may present the next offer from inside finish.
TEST(UpdateBanner, HandlerMayPresentAgain) {
    BannerRig rig;
    rig.banner.setAttachesToWindows(false);
    auto next = offer();
    next.version = QStringLiteral("2.2");
    rig.banner.present(offer(), [&](UpdateBannerChoice) { rig.banner.present(next, {}); });
    rig.banner.finish(UpdateBannerChoice::later);
    EXPECT_EQ(rig.banner.offer(), next);
    EXPECT_EQ(rig.badge.text(), QStringLiteral("1"));
    EXPECT_TRUE(rig.banner.badgeIsOurs());
}

// Finishing without an offer clears a badge set for the standard windows.
TEST(UpdateBanner, FinishWithoutOfferClearsOwnBadge) {
    BannerRig rig;
    rig.banner.setDockBadge();
    EXPECT_EQ(rig.badge.text(), QStringLiteral("1"));
    rig.banner.finish(UpdateBannerChoice::later);
    EXPECT_EQ(rig.badge.text(), std::nullopt);
}

TEST(UpdateBanner, WithoutDockBadgeNothingIsBadgedOrAnnounced) {
    BannerRig rig;
    rig.banner.setUsesDockBadge(false);
    rig.banner.setAttachesToWindows(false);
    rig.banner.present(offer(), {});
    rig.banner.finish(UpdateBannerChoice::later);
    EXPECT_TRUE(rig.log.empty());
}

// Notes count only as text or as an https address.
TEST(UpdateBanner, OfferNotesAndActions) {
    auto o = offer(UpdateBannerStage::installing);
    EXPECT_FALSE(o.hasNotes());
    EXPECT_EQ(o.actions(), (std::vector{UpdateBannerAction::later, UpdateBannerAction::install}));
    o.notesURL = QUrl(QStringLiteral("https://example.com/notes"));
    EXPECT_TRUE(o.hasNotes());
    for (const char* unsafe : {"http://example.com/notes", "file:///etc/passwd",
                               "javascript:alert(1)", "https://"}) {
        o.notesURL = QUrl(QString::fromLatin1(unsafe));
        EXPECT_FALSE(o.hasNotes()) << unsafe;
    }
    o.notes = QStringLiteral("Fixes");
    EXPECT_TRUE(o.hasNotes());
}

TEST(UpdateBanner, OpensOnlyHttpsAddresses) {
    BannerRig rig;
    EXPECT_TRUE(rig.banner.openURL(QUrl(QStringLiteral("https://example.com/n"))));
    EXPECT_FALSE(rig.banner.openURL(QUrl(QStringLiteral("http://example.com/n"))));
    EXPECT_FALSE(rig.banner.openURL(QUrl(QStringLiteral("file:///tmp/x"))));
    EXPECT_EQ(rig.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://example.com/n"))});
}

// Display name, then name, then the process name; the build's version or "1.0".
TEST(UpdateBanner, DisplayNameAndVersionFallBack) {
    const QString savedName = QCoreApplication::applicationName();
    const QString savedVersion = QCoreApplication::applicationVersion();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lumograph Pro"));
    EXPECT_EQ(UpdateBanner::appDisplayName(), QStringLiteral("Lumograph Pro"));
    QGuiApplication::setApplicationDisplayName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("lumograph"));
    EXPECT_EQ(UpdateBanner::appDisplayName(), QStringLiteral("lumograph"));
    QCoreApplication::setApplicationName(QString());
    EXPECT_EQ(UpdateBanner::appDisplayName(), QStringLiteral("update_banner_tests"));
    QCoreApplication::setApplicationName(savedName);

    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(UpdateBanner::currentAppVersion(), QStringLiteral("1.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4.1"));
    EXPECT_EQ(UpdateBanner::currentAppVersion(), QStringLiteral("3.4.1"));
    QCoreApplication::setApplicationVersion(savedVersion);
}

TEST(UpdateBanner, ShowBuildsTheOfferFromTheApplication) {
    BannerRig rig;
    rig.banner.setAttachesToWindows(false);
    QCoreApplication::setApplicationVersion(QString());
    rig.banner.show(QStringLiteral("5.0"), QStringLiteral("Notes"));
    ASSERT_TRUE(rig.banner.offer());
    EXPECT_EQ(rig.banner.offer()->version, QStringLiteral("5.0"));
    EXPECT_EQ(rig.banner.offer()->currentVersion, QStringLiteral("1.0"));
    EXPECT_EQ(rig.banner.offer()->notes, QStringLiteral("Notes"));
    EXPECT_EQ(rig.banner.offer()->appName, UpdateBanner::appDisplayName());
    rig.banner.finish(UpdateBannerChoice::later);
}

}  // namespace
}  // namespace lumograph
