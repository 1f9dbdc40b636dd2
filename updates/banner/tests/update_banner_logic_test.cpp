// The update bar's decisions: routing, window choice, buttons, badge and release notes.
#include "updates/banner/update_banner_logic.h"

#include <gtest/gtest.h>

#include <string>

namespace lumograph {
namespace {

namespace L = UpdateBannerLogic;
using A = UpdateBannerAction;
using S = UpdateBannerStage;

// An eligible window unless a test says otherwise.
UpdateWindowCandidate window(std::int64_t id) {
    // Fields left unset keep the struct's defaults. The "plain" row of the eligibility table
    // passes with them, so isNormalLevel has to default to true and the sheet, panel, minimised
    // and updater flags to false.
    UpdateWindowCandidate c;
    c.id = id;
    c.isVisible = true;
    c.canBecomeMain = true;
    // 800 by 600 is well above the 360 by 160 minimum, so a test that changes another field never
    // fails because of size.
    c.width = 800;
    c.height = 600;
    return c;
}

// Comparing as UTF-8 std::string lets GoogleTest print readable text on a mismatch. A null and an
// empty QString both become "", so the tables treat them as the same result.
std::string utf8(const QString& s) { return s.toStdString(); }

// Every input alone sends the update to the standard windows; only the ordinary scheduled
// case with a window reaches the bar.
TEST(UpdateBannerLogicRoute, EachReasonForTheStandardWindows) {
    // The fields stand in the order of route's arguments, which are all bool, so a swapped pair
    // would still compile.
    struct Row { bool user, critical, infoOnly, enabled, window; UpdateBannerRoute want; };
    // The first row is the baseline that reaches the bar. Each later row flips exactly one input
    // of it, so a failure points at a single condition.
    const Row rows[] = {
        {false, false, false, true, true, UpdateBannerRoute::banner},
        {true, false, false, true, true, UpdateBannerRoute::standard},
        {false, true, false, true, true, UpdateBannerRoute::standard},
        {false, false, true, true, true, UpdateBannerRoute::standard},
        {false, false, false, false, true, UpdateBannerRoute::standard},
        {false, false, false, true, false, UpdateBannerRoute::standard},
    };
    // The flags print as a run of digits: the second row, with only the user flag changed, shows
    // as 10011.
    for (const auto& r : rows)
        EXPECT_EQ(L::route(r.user, r.critical, r.infoOnly, r.enabled, r.window), r.want)
            << r.user << r.critical << r.infoOnly << r.enabled << r.window;
}

// Each rule of eligibility rejects on its own, and the size bounds are inclusive.
TEST(UpdateBannerLogicEligibility, EachRuleAndTheBounds) {
    // The change is a plain function pointer, so a row's lambda can't capture anything; it works
    // only on the candidate it is given.
    struct Row { const char* what; void (*change)(UpdateWindowCandidate&); bool want; };
    // Being main makes up for canBecomeMain being false. The size rows show that fractions are not
    // rounded up: 359.5 fails where 360 passes. A missing title bar doesn't reject a window, since
    // it only affects the placement.
    const Row rows[] = {
        {"plain", [](UpdateWindowCandidate&) {}, true},
        {"hidden", [](UpdateWindowCandidate& c) { c.isVisible = false; }, false},
        {"minimised", [](UpdateWindowCandidate& c) { c.isMiniaturized = true; }, false},
        {"cannot be main", [](UpdateWindowCandidate& c) { c.canBecomeMain = false; }, false},
        {"is main only", [](UpdateWindowCandidate& c) { c.canBecomeMain = false; c.isMain = true; }, true},
        {"above others", [](UpdateWindowCandidate& c) { c.isNormalLevel = false; }, false},
        {"sheet", [](UpdateWindowCandidate& c) { c.isSheet = true; }, false},
        {"panel", [](UpdateWindowCandidate& c) { c.isPanel = true; }, false},
        {"updater's", [](UpdateWindowCandidate& c) { c.isUpdaterWindow = true; }, false},
        {"360 by 160", [](UpdateWindowCandidate& c) { c.width = 360; c.height = 160; }, true},
        {"359.5 wide", [](UpdateWindowCandidate& c) { c.width = 359.5; c.height = 400; }, false},
        {"159.5 high", [](UpdateWindowCandidate& c) { c.height = 159.5; }, false},
        {"no title bar", [](UpdateWindowCandidate& c) { c.hasTitleBar = false; }, true},
        {"not key", [](UpdateWindowCandidate& c) { c.isKey = false; }, true},
    };
    for (const auto& r : rows) {
        // A fresh candidate for each row keeps one row's change from leaking into the next.
        auto c = window(1);
        r.change(c);
        EXPECT_EQ(L::isEligible(c), r.want) << r.what;
    }
}

TEST(UpdateBannerLogicChoice, KeyThenMainThenFront) {
    // Window 1 is key and first in the list, yet it must lose because it is a panel: eligibility
    // is applied before any preference. The choice then falls to window 2, the main one.
    auto keyPanel = window(1);
    keyPanel.isPanel = true;
    keyPanel.isKey = true;
    auto main = window(2);
    main.isMain = true;
    auto other = window(3);
    EXPECT_EQ(L::chooseWindow({keyPanel, main, other}), 2);

    // Neither window is key or main, so the order of the list decides and the first one wins.
    EXPECT_EQ(L::chooseWindow({window(4), window(5)}), 4);

    // The key window comes last here and still beats the main window at the front, so preference
    // outranks position.
    auto key = window(7);
    key.isKey = true;
    EXPECT_EQ(L::chooseWindow({main, window(6), key}), 7);

    EXPECT_EQ(L::chooseWindow({}), std::nullopt);
    // Both candidates are ineligible, one hidden and one a panel. The result is empty; a rejected
    // window is not used as a last resort.
    auto hidden = window(8);
    hidden.isVisible = false;
    EXPECT_EQ(L::chooseWindow({hidden, keyPanel}), std::nullopt);
}

// A minimised window is never chosen, even as the only key window.
TEST(UpdateBannerLogicChoice, MinimisedKeyWindowIsSkipped) {
    auto key = window(1);
    key.isKey = true;
    key.isMiniaturized = true;
    EXPECT_EQ(L::chooseWindow({key}), std::nullopt);
    // Window 2 is neither key nor main, but it is the first eligible one left.
    EXPECT_EQ(L::chooseWindow({key, window(2)}), 2);
}

TEST(UpdateBannerLogicPlacement, TitleBarDecides) {
    EXPECT_EQ(L::placement(true), UpdateBannerPlacement::titlebarAccessory);
    EXPECT_EQ(L::placement(false), UpdateBannerPlacement::overlay);
}

TEST(UpdateBannerLogicActions, EveryStageWithAndWithoutNotes) {
    // The vectors compare element by element, so a row fixes the order of the buttons as well as
    // which ones appear.
    struct Row { S stage; bool notes; std::vector<A> want; };
    // Notes only add whatsNew at the front. Whether the update is downloaded makes no difference,
    // while installing drops skip.
    const Row rows[] = {
        {S::notDownloaded, true, {A::whatsNew, A::skip, A::later, A::install}},
        {S::downloaded, true, {A::whatsNew, A::skip, A::later, A::install}},
        {S::notDownloaded, false, {A::skip, A::later, A::install}},
        {S::downloaded, false, {A::skip, A::later, A::install}},
        {S::installing, true, {A::whatsNew, A::later, A::install}},
        {S::installing, false, {A::later, A::install}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(L::actions(r.stage, r.notes), r.want)
            << static_cast<int>(r.stage) << r.notes;
}

TEST(UpdateBannerLogicBadge, LabelLeavesForeignBadgesAlone) {
    // This is the text the bar itself would put on the badge. The result is the label to set, or
    // nullopt to leave the badge as it is.
    const QString one = QStringLiteral("1");
    EXPECT_EQ(L::badgeLabel(std::nullopt, one), one);
    // An empty text counts as no badge, just like nullopt.
    EXPECT_EQ(L::badgeLabel(QString(), one), one);
    // A badge that already reads "1" is not taken for a foreign one.
    EXPECT_EQ(L::badgeLabel(QStringLiteral("1"), one), one);
    EXPECT_EQ(L::badgeLabel(QStringLiteral("3"), one), std::nullopt);
}

TEST(UpdateBannerLogicBadge, ClearsOnlyItsOwnBadge) {
    const QString one = QStringLiteral("1");
    EXPECT_TRUE(L::shouldClearBadge(one, one, true));
    // The last argument says that the badge was set by us. Even so, the text has since become "3",
    // so it now belongs to something else and stays.
    EXPECT_FALSE(L::shouldClearBadge(QStringLiteral("3"), one, true));
    // Matching text is not enough: without the ownership flag, a "1" may come from elsewhere.
    EXPECT_FALSE(L::shouldClearBadge(one, one, false));
    EXPECT_FALSE(L::shouldClearBadge(std::nullopt, one, true));
    EXPECT_FALSE(L::shouldClearBadge(QString(), one, true));
}

TEST(UpdateBannerLogicEntities, Table) {
    struct Row { QString in; QString want; };
    // Decoding is a single pass: "&amp;lt;" gives "&lt;" and isn't read again as "<". A reference
    // that can't be decoded stays as written, such as an unknown name, a surrogate or a number
    // above 0x10FFFF, the last Unicode code point. 0x100000000 needs 33 bits, so a parser that
    // wrapped at 32 would see 0 instead of rejecting it.
    const Row rows[] = {
        {QStringLiteral("salt &amp; pepper"), QStringLiteral("salt & pepper")},
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&#x1F600;"), QString::fromUcs4(U"\U0001F600")},
        {QStringLiteral("&#99999999999;"), QStringLiteral("&#99999999999;")},
        {QStringLiteral("&#65;&#x41;"), QStringLiteral("AA")},
        {QStringLiteral("&#1F;"), QStringLiteral("&#1F;")},       // hex letters in decimal
        {QStringLiteral("&#xD800;"), QStringLiteral("&#xD800;")}, // a surrogate
        {QStringLiteral("&#x110000;"), QStringLiteral("&#x110000;")},
        {QStringLiteral("&#X41;"), QStringLiteral("&#X41;")},     // upper-case X is no reference
        {QStringLiteral("&#xFFFFFFFF;"), QStringLiteral("&#xFFFFFFFF;")},
        {QStringLiteral("&#x100000000;"), QStringLiteral("&#x100000000;")},
        {QStringLiteral("a&nbsp;b"), QStringLiteral("a b")},
        {QStringLiteral("&quot;&apos;&#39;&lt;&gt;"), QStringLiteral("\"''<>")},
        {QStringLiteral("&ndash;&mdash;&hellip;&rsquo;&lsquo;&rdquo;&ldquo;"),
         QStringLiteral("\u2013\u2014\u2026\u2019\u2018\u201D\u201C")},
        {QStringLiteral("&QUOT; &unknown; x &#; y"), QStringLiteral("&QUOT; &unknown; x &#; y")},
        {QStringLiteral("1 &lt; 2 &#x26; 3"), QStringLiteral("1 < 2 & 3")},
    };
    for (const auto& r : rows) EXPECT_EQ(utf8(L::decodeEntities(r.in)), utf8(r.want)) << utf8(r.in);
}

TEST(UpdateBannerLogicPlainText, Table) {
    struct Row { const char* what; std::optional<QString> text; std::optional<QString> format; QString want; };
    // A missing format means HTML, and the format name is matched without regard to case. HTML
    // loses its tags, the contents of script and style, and blank lines; other formats are only
    // trimmed at both ends. Tags go before entities are decoded, otherwise "&lt;b&gt;" would
    // become a tag and vanish from the text.
    const Row rows[] = {
        {"absent", std::nullopt, QStringLiteral("plain"), QString()},
        {"absent html", std::nullopt, std::nullopt, QString()},
        {"empty", QString(), std::nullopt, QString()},
        {"paragraph and list",
         QStringLiteral("<p>Faster&nbsp;export</p><ul><li>One</li><li>Two</li></ul>"), std::nullopt,
         QStringLiteral("Faster export\n\u2022 One\n\u2022 Two")},
        {"script then bold", QStringLiteral("<script>alert(1)</script><b>Bold</b>"),
         QStringLiteral("html"), QStringLiteral("Bold")},
        {"style over lines, any case",
         QStringLiteral("<STYLE type=x>\np{}\n</style>Text"), std::nullopt, QStringLiteral("Text")},
        {"format in capitals is html", QStringLiteral("<b>x</b>"), QStringLiteral("HTML"),
         QStringLiteral("x")},
        {"plain keeps the inside",
         QStringLiteral("  \n First\n\n   indented  \n last  \n\n"), QStringLiteral("plain"),
         QStringLiteral("First\n\n   indented  \n last")},
        {"markdown is not html", QStringLiteral("<b>x</b>\n"), QStringLiteral("markdown"),
         QStringLiteral("<b>x</b>")},
        {"cdata", QStringLiteral("<![CDATA[<p>In</p>]]>"), std::nullopt, QStringLiteral("In")},
        {"br forms", QStringLiteral("a<br>b<BR/>c<br />d"), std::nullopt,
         QStringLiteral("a\nb\nc\nd")},
        {"headings and divs", QStringLiteral("<h2 id=x>Title</h2><div>Body</div>"), std::nullopt,
         QStringLiteral("Title\nBody")},
        {"runs of spaces, tabs, no-break spaces",
         QStringLiteral("a \t\u00A0 b\u00A0\u00A0c"), std::nullopt, QStringLiteral("a b c")},
        {"CRLF lines", QStringLiteral("one\r\ntwo\r\n"), std::nullopt, QStringLiteral("one\ntwo")},
        {"blank lines go", QStringLiteral("\n\n a \n \n\t\nb\n"), std::nullopt,
         QStringLiteral("a\nb")},
        {"escaped markup stays text", QStringLiteral("&lt;b&gt;not bold&lt;/b&gt;"), std::nullopt,
         QStringLiteral("<b>not bold</b>")},
        {"other separators trimmed", QStringLiteral("\u2003word\u2003"), std::nullopt,
         QStringLiteral("word")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(utf8(L::plainText(r.text, r.format)), utf8(r.want)) << r.what;
}

}  // namespace
}  // namespace lumograph
