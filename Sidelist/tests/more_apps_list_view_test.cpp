// The list view: rows and links, the See-all row and footer by build kind, texts by
// language, icons and tints, and clicks anywhere on a row.
#include "sidelist/feed/more_apps_hosts.h"
#include "sidelist/language/more_apps_strings.h"
#include "sidelist/views/more_apps_list_view.h"
#include "sidelist/views/more_apps_row.h"
#include "sidelist/views/symbol_icons.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace sidelist;

namespace {

QString maker() { return MoreAppsHosts::makerSite(); }

// Name and detail differ and both contain the id, so swapped or misplaced texts would show. The
// address is taken whole, which lets a test pass a broken one.
MoreAppsEntry entry(const QString& id, const QString& url) {
    MoreAppsEntry e;
    e.id = id;
    e.name = QStringLiteral("Name ") + id;
    e.detail = QStringLiteral("Detail ") + id;
    e.symbol = QStringLiteral("doc.text");
    e.tint = QStringLiteral("green");
    e.url = url;
    return e;
}

struct Fixture {
    QTemporaryDir dir;
    // Collects the clicked links in order, in place of opening them on the desktop.
    std::vector<QUrl> opened;

    MoreAppsListView* view(const MoreAppsConfig& config, const std::vector<MoreAppsEntry>& apps,
                           const QString& language = QStringLiteral("en")) {
        // With an empty cache directory, no bundled bytes and a transport that answers nothing,
        // the apps passed in are the only ones the view can show, even if a refresh runs.
        MoreAppsLoader loader;
        loader.cacheDirectory = dir.path();
        loader.bundled = [] { return std::optional<QByteArray>(); };
        loader.transport = [](const FeedRequest&, FeedReply reply) {
            reply(std::nullopt);
            return std::unique_ptr<QObject>();
        };
        // Made without a parent, so the view adopts it and deletes it; the caller has only the
        // view to delete.
        auto* list = new MoreAppsList(config, loader, false);
        // Applied before the view exists, so the rows come from the view's first build and not
        // from a signal.
        list->apply(MoreAppsFeed{1, apps}, MoreAppsSource::cache);
        // The callback points to this fixture, so tests declare the fixture before the view, which
        // is then destroyed first.
        return new MoreAppsListView(list, language, [this](const QUrl& url) { opened.push_back(url); });
    }
};

// Has no bundle identifier, so an entry is dropped as the host's own only if its id is
// "lumograph". The token can be replaced to try others.
MoreAppsConfig direct(const QString& token = QStringLiteral("lumograph")) {
    return MoreAppsConfig::make(QStringLiteral("lumograph"), token, true, std::nullopt, false);
}

}  // namespace

TEST(MoreAppsLinks, MakerLinksCarryTheTrackingQuery) {
    const auto makerEntry = entry(QStringLiteral("a"), QStringLiteral("https://") + maker() + QStringLiteral("/mac/a"));
    EXPECT_EQ(makerEntry.link(QStringLiteral("lumograph"))->toString(),
              QStringLiteral("https://") + maker() +
                  QStringLiteral("/mac/a?utm_source=lumograph&utm_medium=mac-app&utm_campaign=more-apps"));
    // App Store links get no query, even with a valid token.
    const auto store = entry(QStringLiteral("s"), QStringLiteral("https://") + MoreAppsHosts::appStore() + QStringLiteral("/app/s"));
    EXPECT_EQ(store.link(QStringLiteral("lumograph"))->toString(), store.url);
    // Four tokens that fail the check: empty, starting with a hyphen, 61 characters long, and with
    // a capital letter. An entry's link then stays as the feed gave it, whereas the See-all link
    // puts "mac-app" in the token's place.
    for (const QString& bad : {QString(), QStringLiteral("-x"), QString(61, QLatin1Char('a')), QStringLiteral("Lumo")}) {
        EXPECT_EQ(makerEntry.link(bad)->toString(), makerEntry.url) << bad.toStdString();
        EXPECT_EQ(QUrlQuery(MoreAppsListView::seeAllURL(bad)).queryItemValue(QStringLiteral("utm_source")),
                  QStringLiteral("mac-app"));
    }
    EXPECT_EQ(MoreAppsListView::seeAllURL(QStringLiteral("lumograph")).toString(),
              QStringLiteral("https://") + maker() +
                  QStringLiteral("/mac?utm_source=lumograph&utm_medium=mac-app&utm_campaign=more-apps&utm_content=all"));
    // The bracket opens an IPv6 address that is never closed, so the URL cannot be parsed and
    // there is no link. The view leaves such entries out.
    EXPECT_FALSE(entry(QStringLiteral("b"), QStringLiteral("https://[bad")).link(QStringLiteral("x")));
}

// A direct build lists the rows, then See-all, with the two-kinds footer; a store build
// shows no See-all row and the store footer.
TEST(MoreAppsListView, RowsSeeAllAndFooterByBuildKind) {
    Fixture f;
    const std::vector<MoreAppsEntry> apps{
        entry(QStringLiteral("a"), QStringLiteral("https://") + maker() + QStringLiteral("/mac/a")),
        entry(QStringLiteral("s"), QStringLiteral("https://") + MoreAppsHosts::appStore() + QStringLiteral("/app/s")),
    };
    std::unique_ptr<MoreAppsListView> view(f.view(direct(), apps));
    // Rows are siblings found in the order they were added, so the indexes below check the display
    // order too.
    const auto rows = view->findChildren<MoreAppsRow*>();
    // Two apps and See-all make three. A fatal check, since the lines below index into the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->objectName(), QStringLiteral("moreAppsRow:a"));
    EXPECT_EQ(rows[1]->objectName(), QStringLiteral("moreAppsRow:s"));
    EXPECT_EQ(rows[2]->objectName(), QStringLiteral("seeAllRow"));
    EXPECT_EQ(rows[2]->title(), MoreAppsStrings::seeAllTitle(QStringLiteral("en")));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("moreAppsFooter"))->text(),
              MoreAppsStrings::footer(true, QStringLiteral("en")));

    auto storeConfig = direct();
    // Switching this off does two things: the filter drops the maker's entry, and no See-all row
    // is built, which leaves the App Store row alone.
    storeConfig.isDirect = false;
    std::unique_ptr<MoreAppsListView> store(f.view(storeConfig, apps));
    const auto storeRows = store->findChildren<MoreAppsRow*>();
    ASSERT_EQ(storeRows.size(), 1);
    EXPECT_EQ(storeRows[0]->objectName(), QStringLiteral("moreAppsRow:s"));
    EXPECT_EQ(store->findChild<QLabel*>(QStringLiteral("moreAppsFooter"))->text(),
              MoreAppsStrings::footer(false, QStringLiteral("en")));

    // An empty direct list shows only See-all and the footer.
    std::unique_ptr<MoreAppsListView> empty(f.view(direct(), {}));
    ASSERT_EQ(empty->findChildren<MoreAppsRow*>().size(), 1);
}

// Accessibility by link kind, in the package language, with the detail as hint.
TEST(MoreAppsListView, AccessibleTextsByLinkKindAndLanguage) {
    Fixture f;
    auto spanish = entry(QStringLiteral("a"), QStringLiteral("https://") + maker() + QStringLiteral("/mac/a"));
    // The Spanish text has a name but no detail, so the row should mix the Spanish name with the
    // detail in the feed's base language.
    spanish.localized = std::map<QString, MoreAppsEntry::Localized>{{QStringLiteral("es"), {QStringLiteral("Nombre"), {}}}};
    // One entry for each kind of link, as each kind has its own accessible wording.
    const std::vector<MoreAppsEntry> apps{
        spanish,
        entry(QStringLiteral("s"), QStringLiteral("https://") + MoreAppsHosts::appStore() + QStringLiteral("/app/s")),
        entry(QStringLiteral("f"), QStringLiteral("https://shop.") + MoreAppsHosts::storefront() + QStringLiteral("/f")),
    };
    const QString es = QStringLiteral("es");
    std::unique_ptr<MoreAppsListView> view(f.view(direct(), apps, es));
    auto* row = view->findChild<MoreAppsRow*>(QStringLiteral("moreAppsRow:a"));
    EXPECT_EQ(row->title(), QStringLiteral("Nombre"));
    EXPECT_EQ(row->detail(), QStringLiteral("Detail a"));
    EXPECT_EQ(row->accessibleName(), MoreAppsStrings::opensOnMakerSite(QStringLiteral("Nombre"), es));
    EXPECT_EQ(row->accessibleDescription(), QStringLiteral("Detail a"));
    // No Spanish name exists here, so the base name is placed in the Spanish sentence.
    EXPECT_EQ(view->findChild<MoreAppsRow*>(QStringLiteral("moreAppsRow:s"))->accessibleName(),
              MoreAppsStrings::opensInAppStore(QStringLiteral("Name s"), es));
    EXPECT_EQ(view->findChild<MoreAppsRow*>(QStringLiteral("moreAppsRow:f"))->accessibleName(),
              MoreAppsStrings::opensInBrowser(QStringLiteral("Name f"), es));
}

TEST(MoreAppsRow, UnknownSymbolAndTint) {
    auto e = entry(QStringLiteral("a"), QStringLiteral("https://") + maker());
    e.symbol = QStringLiteral("no.such.symbol");
    // The row replaces the unknown name when it is built, so this holds without painting anything.
    EXPECT_EQ(MoreAppsRow(e, QStringLiteral("en")).tileSymbol(), QStringLiteral("app.fill"));
    e.symbol = QStringLiteral("doc.text");
    EXPECT_EQ(MoreAppsRow(e, QStringLiteral("en")).tileSymbol(), QStringLiteral("doc.text"));
    EXPECT_EQ(MoreAppsRow::tintColor(QStringLiteral("white")), MoreAppsRow::tintColor(QStringLiteral("blue")));
    // Guards the check above, which would also pass if each tint gave the same colour.
    EXPECT_NE(MoreAppsRow::tintColor(QStringLiteral("red")), MoreAppsRow::tintColor(QStringLiteral("blue")));
    // Every symbol of the table draws something.
    for (const QString& symbol : {QStringLiteral("app.fill"), QStringLiteral("doc.text"), QStringLiteral("square.grid.2x2.fill"),
                                  QStringLiteral("arrow.up.forward.app")}) {
        EXPECT_TRUE(SymbolIcons::has(symbol));
        // At a ratio of 1.0 the image is 20 by 20 pixels. White is fine for the test, as only the
        // opacity is looked at.
        const QImage image = SymbolIcons::render(symbol, 20, Qt::white, 1.0).toImage();
        bool painted = false;
        // Stops at the first pixel that is not fully transparent. An icon file that is missing or
        // cannot be read leaves the whole image transparent and fails the check.
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x) painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << symbol.toStdString();
    }
}

// A click anywhere on a row, the gap between text and arrow included, opens its link;
// so does the keyboard.
TEST(MoreAppsListView, ClicksAnywhereOnTheRowOpenTheLink) {
    Fixture f;
    const auto e = entry(QStringLiteral("a"), QStringLiteral("https://") + maker() + QStringLiteral("/mac/a"));
    std::unique_ptr<MoreAppsListView> view(f.view(direct(), {e}));
    // Fixes the size before showing, so the click points below fall on a known layout.
    view->resize(440, 400);
    view->show();
    // Rows get their final geometry once the window is shown, and the click points depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto* row = view->findChild<MoreAppsRow*>(QStringLiteral("moreAppsRow:a"));
    // The arrow starts 28 from the right edge and the texts here are short, so this point hits
    // neither.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 60, row->height() / 2));
    // Near the corner, outside the tile, which starts 12 from the left.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(f.opened.size(), 2u);
    EXPECT_EQ(f.opened[0], *e.link(QStringLiteral("lumograph")));
    row->setFocus();
    // Space is the key that clicks a Qt button, so this takes the same path as the mouse through
    // the clicked signal.
    QTest::keyClick(row, Qt::Key_Space);
    EXPECT_EQ(f.opened.size(), 3u);
    // Without a point the click lands in the middle of the row.
    QTest::mouseClick(view->findChild<MoreAppsRow*>(QStringLiteral("seeAllRow")), Qt::LeftButton);
    ASSERT_EQ(f.opened.size(), 4u);
    EXPECT_EQ(f.opened[3], MoreAppsListView::seeAllURL(QStringLiteral("lumograph")));
}

// Rows follow the model, and long texts wrap rather than clip.
TEST(MoreAppsListView, RowsFollowTheModelAndWrap) {
    Fixture f;
    std::unique_ptr<MoreAppsListView> view(f.view(direct(), {}));
    auto longer = entry(QStringLiteral("b"), QStringLiteral("https://") + maker() + QStringLiteral("/mac/b"));
    // Each run of five letters becomes "word ", so 120 letters turn into 24 words of the same
    // total length with places to break.
    longer.detail = QString(120, QLatin1Char('w')).replace(QStringLiteral("wwwww"), QStringLiteral("word "));
    // The view is built already, so the new row must come from appsChanged. The signal calls the
    // view directly, and the row exists when apply returns.
    view->list()->apply(MoreAppsFeed{1, {longer}}, MoreAppsSource::network);
    auto* row = view->findChild<MoreAppsRow*>(QStringLiteral("moreAppsRow:b"));
    ASSERT_TRUE(row);
    // The text column is 188 wide in the first case and 888 in the second, so the detail needs
    // more lines in the first.
    EXPECT_GT(row->heightForWidth(300), row->heightForWidth(1000));
}

// A 40-character name and a 120-character detail without a break point wrap inside the
// word instead of being cut at the arrow: the row grows by their extra lines.
TEST(MoreAppsRow, UnbrokenTextsWrapAnywhere) {
    auto unbroken = entry(QStringLiteral("a"), QStringLiteral("https://") + maker() + QStringLiteral("/mac/a"));
    unbroken.name = QString(40, QLatin1Char('W'));
    unbroken.detail = QString(120, QLatin1Char('w'));
    // A copy with one-letter texts gives a row with one line of each, so the difference in height
    // comes from the wrapping alone.
    auto brief = unbroken;
    brief.name = QStringLiteral("W");
    brief.detail = QStringLiteral("w");
    const MoreAppsRow row(unbroken, QStringLiteral("en"));
    const MoreAppsRow one(brief, QStringLiteral("en"));
    const int line = QFontMetrics(row.font()).height();
    // At the More Apps window's width: two lines of name and four of detail, not one each.
    EXPECT_GE(row.heightForWidth(440) - one.heightForWidth(440), 3 * line);
    // A width of 2000 leaves 1888 for text, so the same texts need fewer lines there.
    EXPECT_GT(row.heightForWidth(440), row.heightForWidth(2000));
}
