// The feed validator: every rule, the order of the checks and the size limit.
#include "sidelist/feed/more_apps_hosts.h"
#include "sidelist/feed/more_apps_validator.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace sidelist;
namespace V = sidelist::MoreAppsValidator;

namespace {

QString maker() { return MoreAppsHosts::makerSite(); }

// The baseline the other tests start from: it passes the rules as it stands, so a test that
// changes one field knows which rule answered. The id is a parameter because ids within a feed
// must differ.
MoreAppsEntry validEntry(const QString& id = QStringLiteral("fieldnote")) {
    MoreAppsEntry e;
    e.id = id;
    e.name = QStringLiteral("Fieldnote");
    e.detail = QStringLiteral("Notes on site.");
    e.symbol = QStringLiteral("doc.text");
    e.tint = QStringLiteral("orange");
    e.url = QStringLiteral("https://") + maker() + QStringLiteral("/mac/fieldnote");
    return e;
}

MoreAppsFeed feedOf(std::vector<MoreAppsEntry> apps) { return MoreAppsFeed{1, std::move(apps)}; }

// Wraps the entry in a feed of one with schema 1, so the schema, count and duplicate rules cannot
// fail and the answer concerns the entry alone. No value means it is valid.
std::optional<MoreAppsError> check(const MoreAppsEntry& entry) { return V::validate(feedOf({entry})); }

MoreAppsError invalid(const char* text) { return MoreAppsError::invalid(QString::fromUtf8(text)); }

// Put together in pieces because the host comes from MoreAppsHosts. It has the required keys only,
// which makes it a short valid document that can be padded.
QByteArray minimalDocument() {
    return QByteArray(R"({"schema":1,"apps":[{"id":"a","name":"A","detail":"D","symbol":"app.fill",)"
                      R"("tint":"red","url":"https://)") +
           maker().toUtf8() + QByteArray(R"(/x"}]})");
}

}  // namespace

// The size limit is checked on raw bytes: exactly the limit parses, one more is refused.
TEST(MoreAppsValidator, SizeLimitIsInclusive) {
    QByteArray document = minimalDocument();
    // Spaces after the closing brace are legal JSON whitespace, so the padding changes the size
    // and nothing else. A document of 150 bytes would get maxBytes - 150 spaces.
    const QByteArray exact = document + QByteArray(V::maxBytes - document.size(), ' ');
    ASSERT_EQ(exact.size(), V::maxBytes);
    EXPECT_TRUE(std::holds_alternative<MoreAppsFeed>(V::decode(exact)));
    const auto over = V::decode(exact + ' ');
    // Checked with ASSERT because std::get throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<MoreAppsError>(over));
    EXPECT_EQ(std::get<MoreAppsError>(over), MoreAppsError::tooLarge());
}

// Bytes of the wrong shape are all "not JSON", whatever the shape.
TEST(MoreAppsValidator, WrongShapesAreNotJSON) {
    const QByteArray url = QByteArray("https://") + maker().toUtf8() + "/x";
    // Left without its closing brace so that a row can append one more key before ending the
    // entry. Rows that add nothing close it with "}]}" themselves.
    const QByteArray app = R"({"id":"a","name":"A","detail":"D","symbol":"s","tint":"red","url":")" + url + "\"";
    // Each row has a fault of type, presence or encoding, and shape comes before the rules: the
    // row with the schema as a string also has an empty list, yet the answer is "not JSON" and not
    // a count of 0. The row without a url cuts the entry just before that key. The one with the
    // byte FF is not valid UTF-8, and the last is an empty input.
    const std::vector<QByteArray> cases{
        "not json",
        "[]",
        R"({"schema":1})",
        R"({"schema":"1","apps":[]})",
        R"({"schema":1.5,"apps":[)" + app + "}]}",
        R"({"schema":1,"apps":{}})",
        R"({"schema":1,"apps":[)" + app.left(app.indexOf(",\"url\"")) + "}]}",  // url missing
        R"({"schema":1,"apps":[)" + app + R"(,"bundleId":7}]})",
        R"({"schema":1,"apps":[)" + app + R"(,"localized":[]}]})",
        R"({"schema":1,"apps":[)" + app + R"(,"localized":{"es":"x"}}]})",
        R"({"schema":1,"apps":[)" + app + R"(,"localized":{"es":{"name":3}}}]})",
        R"({"schema":1,"apps":[{"id":null,"name":"A","detail":"D","symbol":"s","tint":"red","url":"x"}]})",
        "{\"schema\":1,\"apps\":[{\"id\":\"a\",\"name\":\"\xff\"}]}",
        "",
    };
    for (const QByteArray& bytes : cases) {
        const auto result = V::decode(bytes);
        ASSERT_TRUE(std::holds_alternative<MoreAppsError>(result)) << bytes.toStdString();
        EXPECT_EQ(std::get<MoreAppsError>(result), MoreAppsError::notJSON()) << bytes.toStdString();
    }
}

// Optional keys may be null, unknown keys are ignored, and an integral 1.0 is schema 1.
TEST(MoreAppsValidator, NullOptionalsAndUnknownKeys) {
    const QByteArray url = QByteArray("https://") + maker().toUtf8() + "/x";
    // The null bundleId must read as absent, not as an empty string, which EntryRules shows to be
    // refused. The Spanish block has a null name beside a real detail, so the two texts can be
    // told apart below.
    const QByteArray doc = R"({"schema":1.0,"extra":true,"apps":[{"id":"a","name":"A","detail":"D",)"
                           R"("symbol":"s","tint":"red","url":")" + url +
                           R"(","bundleId":null,"localized":{"es":{"name":null,"detail":"Detalle"}},"x":1}]})";
    const auto result = V::decode(doc);
    ASSERT_TRUE(std::holds_alternative<MoreAppsFeed>(result));
    const auto& entry = std::get<MoreAppsFeed>(result).apps.at(0);
    EXPECT_FALSE(entry.bundleId);
    ASSERT_TRUE(entry.localized);
    // A null name does not remove the language: the block stays, with only its detail set.
    EXPECT_FALSE(entry.localized->at(QStringLiteral("es")).name);
    EXPECT_EQ(entry.localizedDetail(QStringLiteral("es")), QStringLiteral("Detalle"));
    // With no Spanish name the lookup falls back to the entry's own name, while the detail above
    // comes from the Spanish block.
    EXPECT_EQ(entry.localizedName(QStringLiteral("es")), QStringLiteral("A"));
}

TEST(MoreAppsValidator, SchemaAndCount) {
    // Two things at once: the number does not fit in 32 bits and must come back whole in the
    // error, and the list is empty, so the schema has to be judged before the count.
    const auto big = V::decode(QByteArray(R"({"schema":10000000000,"apps":[]})"));
    ASSERT_TRUE(std::holds_alternative<MoreAppsError>(big));
    EXPECT_EQ(std::get<MoreAppsError>(big), MoreAppsError::schema(10000000000LL));
    EXPECT_EQ(V::validate(MoreAppsFeed{2, {validEntry()}}), MoreAppsError::schema(2));
    EXPECT_EQ(V::validate(feedOf({})), MoreAppsError::count(0));
    std::vector<MoreAppsEntry> apps;
    // Makes app-0 to app-60, 61 distinct and valid entries, so only the count can be wrong.
    // Removing the last leaves 60, the largest number accepted.
    for (int i = 0; i < 61; ++i) apps.push_back(validEntry(QStringLiteral("app-%1").arg(i)));
    EXPECT_EQ(V::validate(feedOf(apps)), MoreAppsError::count(61));
    apps.pop_back();
    EXPECT_EQ(V::validate(feedOf(apps)), std::nullopt);
}

// Each row: one field changed on a valid entry, and the failure it must give (or none).
TEST(MoreAppsValidator, EntryRules) {
    // The text names the row when a check fails. The change is applied to a fresh valid entry, and
    // no expected error means the entry must still pass.
    struct Case {
        const char* what;
        std::function<void(MoreAppsEntry&)> change;
        std::optional<MoreAppsError> expected;
    };
    // Ten characters over the limit. The error quotes only the first 60, so an overlong id cannot
    // make an overlong message.
    const QString id70 = QString(70, QLatin1Char('a'));
    // Errors about an id quote the id, cut to 60 characters; the others name the field and the
    // entry's id, not the bad value. Lengths count visible characters, not UTF-16 units: 40
    // letters e, each with a combining accent, are 80 units and pass as a name of 40. The cut
    // works the same way: 59 letters, a thumb with a skin tone and an x are 61 characters, and the
    // message keeps the whole emoji and drops the x. The row with a bad tint and a bad url fixes
    // the order, tint first.
    const std::vector<Case> cases{
        {"valid", [](MoreAppsEntry&) {}, std::nullopt},
        {"id with leading dash", [](auto& e) { e.id = QStringLiteral("-abc"); }, invalid("id -abc")},
        {"id of 70", [&](auto& e) { e.id = id70; }, MoreAppsError::invalid(QStringLiteral("id ") + id70.left(60))},
        {"id of 60", [](auto& e) { e.id = QString(60, QLatin1Char('b')); }, std::nullopt},
        {"id empty", [](auto& e) { e.id.clear(); }, invalid("id ")},
        {"id upper", [](auto& e) { e.id = QStringLiteral("Abc"); }, invalid("id Abc")},
        {"id underscore", [](auto& e) { e.id = QStringLiteral("a_b"); }, invalid("id a_b")},
        {"id with cut emoji", [](auto& e) { e.id = QString(59, QLatin1Char('a')) + QStringLiteral("👍🏽x"); },
         MoreAppsError::invalid(QStringLiteral("id ") + QString(59, QLatin1Char('a')) + QStringLiteral("👍🏽"))},
        {"bundleId ok", [](auto& e) { e.bundleId = QStringLiteral("com.Quenmoor.Field-note1"); }, std::nullopt},
        {"bundleId empty", [](auto& e) { e.bundleId = QString(); }, invalid("bundleId of fieldnote")},
        {"bundleId 101", [](auto& e) { e.bundleId = QString(101, QLatin1Char('a')); }, invalid("bundleId of fieldnote")},
        {"bundleId space", [](auto& e) { e.bundleId = QStringLiteral("com.x y"); }, invalid("bundleId of fieldnote")},
        {"name 41", [](auto& e) { e.name = QString(41, QLatin1Char('n')); }, invalid("name of fieldnote")},
        {"name 40 accented", [](auto& e) { e.name = QString(20, QChar(0xE9)) + QString(20, QLatin1Char('e')); }, std::nullopt},
        {"name 40 combining marks", [](auto& e) { e.name = QString(40, QLatin1Char('e')).replace(QStringLiteral("e"), QStringLiteral("e\u0301")); }, std::nullopt},
        {"name three spaces", [](auto& e) { e.name = QStringLiteral("   "); }, invalid("name of fieldnote")},
        {"name no-break spaces and tab", [](auto& e) { e.name = QStringLiteral("\u00A0\t\u2003"); }, invalid("name of fieldnote")},
        {"name line break", [](auto& e) { e.name = QStringLiteral("a\nb"); }, invalid("name of fieldnote")},
        {"name tab inside", [](auto& e) { e.name = QStringLiteral("a\tb"); }, invalid("name of fieldnote")},
        {"name zero-width joiner", [](auto& e) { e.name = QStringLiteral("👩\u200D💻"); }, invalid("name of fieldnote")},
        {"name line separator", [](auto& e) { e.name = QStringLiteral("a\u2028b"); }, invalid("name of fieldnote")},
        {"name private use", [](auto& e) { e.name = QStringLiteral("a\uE000"); }, invalid("name of fieldnote")},
        {"name unassigned", [](auto& e) { e.name = QStringLiteral("a\u0378"); }, invalid("name of fieldnote")},
        {"name direction mark", [](auto& e) { e.name = QStringLiteral("a\u200F"); }, invalid("name of fieldnote")},
        {"detail 120", [](auto& e) { e.detail = QString(120, QLatin1Char('d')); }, std::nullopt},
        {"detail 121", [](auto& e) { e.detail = QString(121, QLatin1Char('d')); }, invalid("detail of fieldnote")},
        {"detail empty", [](auto& e) { e.detail.clear(); }, invalid("detail of fieldnote")},
        {"symbol words", [](auto& e) { e.symbol = QStringLiteral("square.grid.2x2"); }, std::nullopt},
        {"symbol upper", [](auto& e) { e.symbol = QStringLiteral("Square"); }, invalid("symbol of fieldnote")},
        {"symbol empty", [](auto& e) { e.symbol.clear(); }, invalid("symbol of fieldnote")},
        {"symbol 61", [](auto& e) { e.symbol = QString(61, QLatin1Char('s')); }, invalid("symbol of fieldnote")},
        {"tint capital", [](auto& e) { e.tint = QStringLiteral("Red"); }, invalid("tint of fieldnote")},
        {"tint gray", [](auto& e) { e.tint = QStringLiteral("gray"); }, std::nullopt},
        {"tint white", [](auto& e) { e.tint = QStringLiteral("white"); }, invalid("tint of fieldnote")},
        {"tint before url", [](auto& e) { e.tint = QStringLiteral("white"); e.url = QStringLiteral("http://x"); }, invalid("tint of fieldnote")},
        {"lang upper", [](auto& e) { e.localized = std::map<QString, MoreAppsEntry::Localized>{{QStringLiteral("ES"), {}}}; }, invalid("language of fieldnote")},
        {"lang three", [](auto& e) { e.localized = std::map<QString, MoreAppsEntry::Localized>{{QStringLiteral("spa"), {}}}; }, invalid("language of fieldnote")},
        {"lang empty object", [](auto& e) { e.localized = std::map<QString, MoreAppsEntry::Localized>{{QStringLiteral("es"), {}}}; }, std::nullopt},
        {"lang name 41", [](auto& e) { e.localized = std::map<QString, MoreAppsEntry::Localized>{{QStringLiteral("es"), {QString(41, QLatin1Char('n')), {}}}}; }, invalid("es name of fieldnote")},
        {"lang detail blank", [](auto& e) { e.localized = std::map<QString, MoreAppsEntry::Localized>{{QStringLiteral("es"), {{}, QStringLiteral(" ")}}}; }, invalid("es detail of fieldnote")},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so that no change carries over to the next.
        MoreAppsEntry entry = validEntry();
        c.change(entry);
        EXPECT_EQ(check(entry), c.expected) << c.what;
    }
}

// The address rule, one row per kind of address.
TEST(MoreAppsValidator, URLRule) {
    // The hosts come from MoreAppsHosts, so the rows follow whatever is configured there. The true
    // or false beside each address says whether it is acceptable.
    const QString m = maker();
    const QString store = MoreAppsHosts::appStore();
    const QString front = MoreAppsHosts::storefront();
    const std::vector<std::pair<QString, bool>> cases{
        {QStringLiteral("https://") + m + QStringLiteral("/mac/app"), true},
        {QStringLiteral("https://www.") + m + QStringLiteral("/mac/app"), true},
        {QStringLiteral("https://") + m, true},
        {QStringLiteral("https://") + store + QStringLiteral("/app/x/id1"), true},
        {QStringLiteral("https://") + store.toUpper() + QStringLiteral("/app/x/id1"), true},
        {QStringLiteral("https://") + front + QStringLiteral("/x"), true},
        {QStringLiteral("https://shop.") + front + QStringLiteral("/x"), true},
        {QStringLiteral("https://.") + front + QStringLiteral("/x"), false},
        {QStringLiteral("https://evil") + front + QStringLiteral("/x"), false},
        {QStringLiteral("https://mail.") + m + QStringLiteral("/x"), false},
        {QStringLiteral("https://") + m + QStringLiteral(".evil.test/x"), false},
        {QStringLiteral("http://") + m + QStringLiteral("/x"), false},
        {QStringLiteral("HTTPS://") + m + QStringLiteral("/x"), false},
        {QStringLiteral("https://") + m + QStringLiteral(":443/x"), false},
        {QStringLiteral("https://") + m + QStringLiteral(":8443/x"), false},
        {QStringLiteral("https://") + m + QStringLiteral(":/x"), false},
        {QStringLiteral("https://") + m + QStringLiteral("/x?a=b"), false},
        {QStringLiteral("https://") + m + QStringLiteral("/x#"), false},
        {QStringLiteral("https://user@") + m + QStringLiteral("/x"), false},
        {QStringLiteral("https://@") + m + QStringLiteral("/x"), false},
        {QStringLiteral("https://user:pw@") + m + QStringLiteral("/x"), false},
        {QStringLiteral("https://") + m + QStringLiteral("/a b"), false},
        {QStringLiteral("https://") + m + QStringLiteral("/a\u00A0b"), false},
        {QStringLiteral("https://") + m + QStringLiteral("/a\tb"), false},
        {QStringLiteral("https://unlisted.test/x"), false},
        {QStringLiteral("https:/") + m + QStringLiteral("/x"), false},
        {QStringLiteral("https://") + m + QStringLiteral("/") + QString(200 - 9 - m.size(), QLatin1Char('p')), true},
        {QStringLiteral("https://") + m + QStringLiteral("/") + QString(201 - 9 - m.size(), QLatin1Char('p')), false},
        {QStringLiteral("https://") + m + QStringLiteral("/caf\u00E9"), false},
        {QStringLiteral("https://") + m + QStringLiteral("/a%20b"), true},
        {QStringLiteral("https://") + m + QStringLiteral("/a%zz"), false},
        {QStringLiteral("https://") + m.toUpper() + QStringLiteral("/x"), true},
        {QString(), false},
    };
    for (const auto& [url, ok] : cases) {
        // Each address is tried twice, on the rule alone and then inside an otherwise valid entry,
        // so the feed check cannot drift from the rule it applies.
        EXPECT_EQ(V::isAcceptableURL(url), ok) << url.toStdString();
        MoreAppsEntry entry = validEntry();
        entry.url = url;
        // Wrapping the error in std::optional gives both arms of the conditional a common type.
        EXPECT_EQ(check(entry), ok ? std::nullopt : std::optional(invalid("url of fieldnote"))) << url.toStdString();
    }
}

// The three entries are valid apart from the repeated id, and the two that share it are not
// neighbours, so comparing each entry with the one before would not be enough. The error names the
// id once and does not say where it stood.
TEST(MoreAppsValidator, DuplicateIdFailsAtTheSecond) {
    EXPECT_EQ(V::validate(feedOf({validEntry(QStringLiteral("a")), validEntry(QStringLiteral("b")),
                                  validEntry(QStringLiteral("a"))})),
              invalid("duplicate id a"));
}

// One bad entry among good ones refuses the whole document.
TEST(MoreAppsValidator, AllOrNothing) {
    auto bad = validEntry(QStringLiteral("z"));
    bad.tint = QStringLiteral("white");
    std::vector<MoreAppsEntry> apps;
    // 59 good entries and the bad one make 60, which is still within the count limit, so the
    // refusal can only come from the tint. The bad entry stands last, so the good ones before it
    // do not save the document.
    for (int i = 0; i < 59; ++i) apps.push_back(validEntry(QStringLiteral("app-%1").arg(i)));
    apps.push_back(bad);
    EXPECT_EQ(V::validate(feedOf(apps)), invalid("tint of z"));
}

// Both questions are answered from the url as it is at the time of the call, so changing the field
// changes the answer. Neither needs a validated entry: text that is no address gives false to
// both. The upper-case host shows that case is ignored here as well.
TEST(MoreAppsValidator, HostKinds) {
    auto entry = validEntry();
    EXPECT_TRUE(entry.isMakerSite());
    EXPECT_FALSE(entry.isAppStore());
    entry.url = QStringLiteral("https://") + MoreAppsHosts::appStore().toUpper() + QStringLiteral("/app");
    EXPECT_TRUE(entry.isAppStore());
    EXPECT_FALSE(entry.isMakerSite());
    entry.url = QStringLiteral("not a url at all");
    EXPECT_FALSE(entry.isAppStore());
    EXPECT_FALSE(entry.isMakerSite());
}

// The fallback copy in the resources must itself be a valid document.
TEST(MoreAppsValidator, BundledFeedPasses) {
    // A path starting with ":/" is read from the Qt resources built into the program, so the
    // resource has to be linked into this test for the file to open.
    QFile file(QStringLiteral(":/Sidelist_Sidelist.bundle/more-apps.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto result = V::decode(file.readAll());
    // Decoding applies the rules as well as the shape, as the schema error in SchemaAndCount
    // shows, so getting a feed back means that the entries passed too.
    ASSERT_TRUE(std::holds_alternative<MoreAppsFeed>(result));
    EXPECT_GE(std::get<MoreAppsFeed>(result).apps.size(), 2u);
}
