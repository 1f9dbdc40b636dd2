/*
 * Tests reading and writing of reports, photos, settings, profiles and templates as JSON text,
 * through fromJson and toJson. Most reading tests start from a document known to be readable,
 * change one thing and check whether fromJson still returns a value, so a failure points at that
 * one change. Writing tests either parse the text from toJson and inspect its keys, or feed it
 * back to fromJson and compare the result with the original. Texts that the JSON library could not
 * produce, such as odd number spellings or extreme nesting, are spliced into a dumped document as
 * plain characters.
 */
#include "lumograph/json/json_codec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "support/report_fixtures.h"

namespace lumograph::json {
namespace {

using nlohmann::json;
using testing::testID;
using testing::testPhoto;
using testing::testSection;

// The last group ends in 3E9, which is 1001 in hexadecimal. The minimal report uses this id both
// for its section and for the photo that refers to it.
const std::string sectionID = "00000000-0000-4000-8000-0000000003E9";
const std::string photoID = "00000000-0000-4000-8000-000000000001";

// Builds the smallest report the strictness table needs: one section, one photo with size and
// position, and one pair naming that photo twice. Settings stay empty and optional photo keys are
// left out, so a table case adds them instead of replacing them. The gps object must be there,
// because cases remove or change keys inside it.
json minimalReport() {
    return json::parse(R"({"settings":{},"sections":[{"id":")" + sectionID + R"(","name":"Kitchen"}],
        "photos":[{"id":")" + photoID + R"(","file":"a.jpg","sectionID":")" + sectionID + R"(",
                   "meta":{"pixelWidth":4032,"pixelHeight":3024,"gps":{"latitude":1.5,"longitude":2.5}}}],
        "pairs":[{"before":")" + photoID + R"(","after":")" + photoID + R"("}]})");
}

// Goes through text instead of handing over the parsed value, so the codec sees what a file would
// hold. The dump keeps number types apart: 6.0 is written as 6.0, not as 6.
bool readable(const json& document) { return fromJson<Report>(document.dump()).has_value(); }

// Every value is read with its exact JSON type; one wrong value anywhere makes the whole
// report unreadable, and null counts as absent only where a key is optional.
TEST(JsonCodec, ReportStrictness) {
    struct Case {
        const char* path;  // JSON pointer
        json value;        // a discarded value removes the key
        bool readable;
    };
    // JSON text has no way to spell a discarded value, so it can mark removal without being
    // confused with null, which the table tests separately.
    const json removed = json(json::value_t::discarded);
    // A few rows fix less obvious rules. The short section id has 11 digits in its last group
    // instead of 12. The largest unsigned 64-bit number does not fit the signed quarterTurns,
    // while the smallest signed one does. Latitude 91 is read, so the codec checks types there and
    // not the range. The last row adds a second section with an id already in use, which is also
    // accepted.
    const std::vector<Case> cases = {
        {"/pairs", removed, false},
        {"/pairs", json::array(), true},
        {"/pairs", nullptr, false},
        {"/sections", removed, false},
        {"/photos", json::object(), false},
        {"/settings", removed, false},
        {"/settings", nullptr, false},
        {"/settings/perPage", 6, true},
        {"/settings/perPage", 3, false},
        {"/settings/perPage", "6", false},
        {"/settings/perPage", 6.0, true},
        {"/settings/perPage", nullptr, true},
        {"/settings/paper", "A4", false},
        {"/settings/paper", "a4", true},
        {"/settings/dateStyle", "short", false},
        {"/settings/quality", "full", true},
        {"/settings/quality", 1, false},
        {"/settings/coverPhoto", "not-a-uuid", false},
        {"/settings/coverPhoto", photoID, true},
        {"/settings/landscape", 1, false},
        {"/settings/landscape", "true", false},
        {"/settings/title", 7, false},
        {"/settings/reportDate", "2024-01-01", false},
        {"/settings/reportDate", 5, true},
        {"/sections/0/id", "00000000-0000-4000-8000-0000000003E", false},
        {"/sections/0/name", nullptr, false},
        {"/sections/0/name", removed, false},
        {"/photos/0/quarterTurns", "1", false},
        {"/photos/0/quarterTurns", nullptr, true},
        {"/photos/0/quarterTurns", 1.5, false},
        {"/photos/0/quarterTurns", json(std::numeric_limits<std::uint64_t>::max()), false},
        {"/photos/0/quarterTurns", json(std::numeric_limits<std::int64_t>::min()), true},
        {"/photos/0/file", removed, false},
        {"/photos/0/sectionID", "kitchen", false},
        {"/photos/0/originalName", 3, false},
        {"/photos/0/caption", nullptr, true},
        {"/photos/0/caption", false, false},
        {"/photos/0/stampOverride", 0, false},
        {"/photos/0/meta", nullptr, true},
        {"/photos/0/meta", "none", false},
        {"/photos/0/meta/pixelWidth", removed, false},
        {"/photos/0/meta/pixelWidth", "4032", false},
        {"/photos/0/meta/captured", "2024", false},
        {"/photos/0/meta/captured", nullptr, true},
        {"/photos/0/meta/camera", 5, false},
        {"/photos/0/meta/gps/latitude", removed, false},
        {"/photos/0/meta/gps/latitude", 91, true},
        {"/photos/0/meta/gps/altitude", "high", false},
        {"/photos/0/meta/gps", nullptr, true},
        {"/pairs/0/after", removed, false},
        {"/pairs/0", json::array(), false},
        {"/sections/1", json{{"id", sectionID}, {"name", "Again"}}, true},
    };
    // Without this check, a broken starting document would make each case that expects an
    // unreadable report pass for the wrong reason.
    ASSERT_TRUE(readable(minimalReport()));
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one change from carrying over into the next.
        json document = minimalReport();
        json::json_pointer pointer(c.path);
        if (c.value.is_discarded()) {
            // Removal goes through the parent object. For "/pairs" the parent pointer is empty and
            // means the whole document; for "/photos/0/file" it is the first photo.
            document[pointer.parent_pointer()].erase(pointer.back());
        } else {
            // Assigning through a pointer creates a missing key, which is how "/settings/perPage"
            // gets into the empty settings. "/sections/1" equals the length of the array, so it
            // appends an element.
            document[pointer] = c.value;
        }
        EXPECT_EQ(readable(document), c.readable) << c.path << " = " << c.value.dump();
    }
}

TEST(JsonCodec, MalformedTextIsUnreadable) {
    // "[]" and "null" are valid JSON but not objects. The fourth text is a complete report
    // followed by a stray x, and the last has a bad token under a key the report does not use, so
    // the whole text has to parse, not just the parts that are needed.
    for (const char* text : {"", "{", "[]", "null", R"({"settings":{},"sections":[],"photos":[],"pairs":[]} x)",
                             "{\"settings\":{},\"sections\":[],\"photos\":[],\"pairs\":[],\"x\":NaN}"}) {
        EXPECT_FALSE(fromJson<Report>(text)) << text;
    }
    // A number too large for a double reads as infinity, which no field accepts.
    EXPECT_FALSE(fromJson<GPSPoint>(R"({"latitude":1e999,"longitude":0})"));
}

TEST(JsonCodec, PhotoDefaultsWhenOptionalKeysAreMissing) {
    // Holds just the three required keys plus an unknown one, which is ignored whatever its value.
    auto photo = fromJson<ReportPhoto>(R"({"id":")" + photoID + R"(","file":"IMG_1.HEIC","sectionID":")" +
                                       sectionID + R"(","unknown":[1,2]})");
    ASSERT_TRUE(photo);
    // A missing original name is filled from "file" instead of staying empty.
    EXPECT_EQ(photo->originalName, "IMG_1.HEIC");
    EXPECT_EQ(photo->meta, PhotoMeta{});
    EXPECT_EQ(photo->caption, "");
    EXPECT_EQ(photo->stampOverride, std::nullopt);
    EXPECT_EQ(photo->address, std::nullopt);
    EXPECT_EQ(photo->quarterTurns, 0);
}

TEST(JsonCodec, SettingsReadFromEmptyObjectAreTheDefaults) {
    // Taken before the read, because a missing reportDate is filled with the current time and can
    // only be bounded, not predicted.
    double before = DateTime::now().seconds;
    auto settings = fromJson<ReportSettings>("{}");
    ASSERT_TRUE(settings);
    ReportSettings expected;
    // Copying the date just read takes the clock out of the comparison, so that the equality below
    // checks all the other defaults.
    expected.reportDate = settings->reportDate;
    EXPECT_EQ(*settings, expected);
    EXPECT_GE(settings->reportDate.seconds, before);

    auto six = fromJson<ReportSettings>(R"({"perPage":6,"coverPhoto":null})");
    ASSERT_TRUE(six);
    EXPECT_EQ(six->perPage, PerPage::six);
    EXPECT_EQ(six->coverPhoto, std::nullopt);
}

// Absent optional fields are never written, not even as null; present empty text is.
TEST(JsonCodec, WritesOptionalKeysOnlyWhenPresent) {
    ReportPhoto p = testPhoto(1, 1001);
    json plain = json::parse(toJson(p));
    EXPECT_FALSE(plain.contains("stampOverride"));
    EXPECT_FALSE(plain.contains("address"));
    // Comparing the whole object also shows that no other key of the photo's metadata was written.
    EXPECT_EQ(plain["meta"], (json{{"pixelWidth", 4000}, {"pixelHeight", 3000}}));

    // An empty override differs from an absent one, so it must survive as text and not collapse to
    // nullopt.
    p.stampOverride = "";
    auto back = fromJson<ReportPhoto>(toJson(p));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stampOverride, std::optional<std::string>(""));

    CompanyProfile company{"ACME", "555-0100", std::nullopt};
    EXPECT_EQ(json::parse(toJson(company)), (json{{"name", "ACME"}, {"details", "555-0100"}}));
    // "details" is required even though it may be empty, as the next check shows; "logoFile" may
    // be missing or null.
    EXPECT_FALSE(fromJson<CompanyProfile>(R"({"name":"ACME"})"));
    EXPECT_EQ(fromJson<CompanyProfile>(R"({"name":"A","details":"","logoFile":null})"),
              (CompanyProfile{"A", "", std::nullopt}));

    ReportSettings s;
    EXPECT_FALSE(json::parse(toJson(s)).contains("coverPhoto"));
    // Counts the keys written while coverPhoto is absent. A settings field that is added or
    // removed changes this number, which has to be updated along with it.
    EXPECT_EQ(json::parse(toJson(s)).size(), 22u);
    s.coverPhoto = testID(7);
    EXPECT_EQ(json::parse(toJson(s))["coverPhoto"], "00000000-0000-4000-8000-000000000007");
}

// Every value survives a write and a read, dates to the last bit.
TEST(JsonCodec, RoundTrips) {
    Report r = Report::make({}, {testSection(1001, "Küche \"1\""), testSection(1002, "")});
    // A value with no short decimal form: a writer that rounds to a few digits would lose the 1e-9
    // and fail the comparison.
    r.settings.reportDate = DateTime{0.1 + 1e-9};
    r.settings.coverPhoto = testID(2);
    r.settings.paper = Paper::a4;
    r.settings.perPage = PerPage::one;
    r.settings.dateStyle = DateStyle::numeric;
    r.settings.quality = ImageQuality::compact;
    ReportPhoto a = testPhoto(1, 1001, "IMG 1.JPG");
    a.meta = PhotoMeta{DateTime{731924709.123456789}, "+02:00", GPSPoint{-33.856784, 151.215297, -12.25}, 3024,
                       4032, "Apple iPhone 15 Pro"};
    // Covers characters that JSON must escape, a two-byte character and one outside the basic
    // plane, which takes four bytes in UTF-8.
    a.caption = "Line\nbreak\ttab \u00B7 \U0001F600";
    a.stampOverride = "";
    a.address = "1 Main St";
    // A double cannot hold this number exactly and would turn 9223372036854775807 into
    // 9223372036854775808, so equality shows that it stays an integer all the way.
    a.quarterTurns = std::numeric_limits<std::int64_t>::max();
    r.photos = {a, testPhoto(2, 1002)};
    r.pairs = {{testID(1), testID(2)}};

    auto back = fromJson<Report>(toJson(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
    EXPECT_EQ(fromJson<GPSPoint>(toJson(GPSPoint{1, 2, std::nullopt})), (GPSPoint{1, 2, std::nullopt}));

    CompanyProfile company{"ACME", "line 1\nline 2", "logo.png"};
    EXPECT_EQ(fromJson<CompanyProfile>(toJson(company)), company);

    auto templates = ReportTemplate::builtIns();
    // Adds a template derived from the report to the built-in ones, so the list holds both kinds.
    templates.push_back(ReportTemplate::fromReport("Mine", r));
    EXPECT_EQ(fromJson<std::vector<ReportTemplate>>(toJson(templates)), templates);
}

TEST(JsonCodec, NonFiniteNumbersAreNeverWritten) {
    // The outcome depends on the field. Latitude is required, so NaN becomes 0; altitude is
    // optional, so infinity drops the key. The capture date below is optional too and disappears
    // in the same way.
    GPSPoint p{std::nan(""), 2, std::numeric_limits<double>::infinity()};
    std::string text = toJson(p);
    EXPECT_EQ(json::parse(text), (json{{"latitude", 0.0}, {"longitude", 2.0}}));
    PhotoMeta m;
    m.captured = DateTime{std::nan("")};
    EXPECT_FALSE(json::parse(toJson(m)).contains("captured"));
}

TEST(JsonCodec, InvalidUtf8IsReplacedNotThrown) {
    // The byte FF cannot occur in valid UTF-8. It comes back as the single replacement character
    // U+FFFD, with the text around it unchanged.
    CompanyProfile c{std::string("bad \xFF name"), "", std::nullopt};
    auto back = fromJson<CompanyProfile>(toJson(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "bad \uFFFD name");
}

// Whole numbers written with a zero fraction or an exponent (as other writers may) read
// into whole-number fields; fractions, texts and values beyond 64 bits do not.
TEST(JsonCodec, WholeNumbersReadFromAnyIntegralNumber) {
    struct Case {
        // Kept as text because a json value would lose the spelling: 1E2 would not be dumped the
        // way it was written.
        const char* number;  // the JSON text of "quarterTurns"
        std::optional<std::int64_t> read;
    };
    // The limits are those of a signed 64-bit integer. -9.223372036854775808e18 is exactly the
    // smallest value and is read, while the same number without its sign is one above the largest
    // and is refused.
    const std::vector<Case> cases = {
        {"4", 4},
        {"4.0", 4},
        {"2e0", 2},
        {"-3.000", -3},
        {"1E2", 100},
        {"-0.0", 0},
        {"4.5", std::nullopt},
        {"1e-1", std::nullopt},
        {"\"4\"", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9.223372036854775808e18", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"9.223372036854775808e18", std::nullopt},
        {"-9.3e18", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string key = R"("quarterTurns":0)";
        json document = minimalReport();
        document["photos"][0]["quarterTurns"] = 0;
        std::string text = document.dump();
        // Swaps the placeholder 0 for the raw spelling. The search relies on dump() writing no
        // space after the colon; if the key were not found, replace() would throw.
        text.replace(text.find(key), key.size(), std::string(R"("quarterTurns":)") + c.number);
        std::optional<Report> report = fromJson<Report>(text);
        // Has to be an ASSERT: it guarantees that c.read holds a value whenever a report was read,
        // which the dereference below needs.
        ASSERT_EQ(report.has_value(), c.read.has_value()) << c.number;
        if (report) {
            EXPECT_EQ(report->photos[0].quarterTurns, *c.read) << c.number;
        }
    }
    EXPECT_EQ(fromJson<PhotoMeta>(R"({"pixelWidth":4032.0,"pixelHeight":3.024e3})"),
              (PhotoMeta{std::nullopt, std::nullopt, std::nullopt, 4032, 3024, std::nullopt}));
}

// Nesting beyond a sane depth, even under a key that is ignored, makes a document
// unreadable instead of exhausting the stack; ordinary nesting still reads.
TEST(JsonCodec, DeeplyNestedDocumentsAreUnreadable) {
    // Gives depth opening brackets followed by as many closing ones: nested(3) is [[[]]], valid
    // JSON at any depth above 0.
    auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    for (std::size_t depth : {600U, 90'000U, 1'000'000U}) {
        // The required keys are present and valid, so the nesting under the ignored "x" is what
        // makes the text unreadable.
        EXPECT_FALSE(fromJson<CompanyProfile>(R"({"x":)" + nested(depth) + R"(,"name":"n","details":"d"})")) << depth;
        json report = minimalReport();
        // A short marker is dumped first and replaced in the text afterwards, so the test never
        // builds or dumps a deeply nested json value itself.
        report["settings"]["x"] = "@";
        std::string text = report.dump();
        text.replace(text.find("\"@\""), 3, nested(depth));
        EXPECT_FALSE(fromJson<Report>(text)) << depth;
        json photo = minimalReport();
        photo["photos"][0]["x"] = "@";
        text = photo.dump();
        text.replace(text.find("\"@\""), 3, std::string(depth, '{') + std::string(depth, '}'));
        EXPECT_FALSE(fromJson<Report>(text)) << depth;
    }
    // Brackets inside texts are not nesting.
    EXPECT_TRUE(fromJson<CompanyProfile>(R"({"name":")" + nested(5000) + R"(","details":"d"})"));
    // Together with the 600 above, this places the limit somewhere between 100 and 600 levels.
    EXPECT_TRUE(fromJson<CompanyProfile>(R"({"x":)" + nested(100) + R"(,"name":"n","details":"d"})"));
}

TEST(JsonCodec, TemplateRequiresEveryKey) {
    json full = json::parse(toJson(ReportTemplate::builtIns()[3]));
    ASSERT_TRUE(fromJson<ReportTemplate>(full.dump()));
    // Takes its keys from the written template, so a key added to the writer is tested here
    // without further work. Removal and null are tried separately, and neither is accepted for any
    // key.
    for (const auto& [key, value] : full.items()) {
        json missing = full;
        missing.erase(key);
        EXPECT_FALSE(fromJson<ReportTemplate>(missing.dump())) << key;
        json nulled = full;
        nulled[key] = nullptr;
        EXPECT_FALSE(fromJson<ReportTemplate>(nulled.dump())) << key;
    }
    json badSection = full;
    // One number among the section names is enough to refuse the whole template.
    badSection["sections"] = json::array({"Photos", 4});
    EXPECT_FALSE(fromJson<ReportTemplate>(badSection.dump()));
}

}  // namespace
}  // namespace lumograph::json
