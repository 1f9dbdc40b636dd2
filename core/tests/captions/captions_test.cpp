/*
 * Pins the exact text of photo captions, from single dates and times up to whole stamps. A stamp
 * takes a photo, a number, a section and a CaptionStyle, turns them into token values, puts those
 * into the template and tidies what empty tokens leave behind; the tests check these stages
 * separately and then together. Most rows compare literal strings, so they also depend on ICU's
 * locale data. Formatters are kept per thread, and two tests change process-wide state (the
 * default time zone and the locale variables), which they put back afterwards.
 */
#include "lumograph/captions/captions.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "lumograph/captions/caption_style.h"
#include "lumograph/captions/caption_template.h"
#include "lumograph/metadata/photo_metadata.h"
#include "support/report_fixtures.h"

namespace lumograph {
namespace {

using namespace Captions;

// Wall-clock parts become a DateTime without a zone conversion, so the hour given here is the hour
// the tests expect to read back.
DateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return PhotoMetadata::date(year, month, day, hour, minute, second).value();
}

// Sets just the template and the locale. The other fields keep their defaults, and expected
// strings in this file rely on them: medium dates, a 12-hour clock and stored addresses not used.
CaptionStyle style(std::string templateText, std::string locale = "en_US") {
    CaptionStyle made;
    made.templateText = std::move(templateText);
    made.locale = std::move(locale);
    return made;
}

// A photo taken 2024-03-15 14:05:09 near the Sydney Opera House with a stored address.
ReportPhoto samplePhoto() {
    ReportPhoto photo = testing::testPhoto(1, 1000, "IMG_0042.HEIC");
    photo.meta.captured = at(2024, 3, 15, 14, 5, 9);
    // Degrees are signed, with south negative. Captions print the size to five decimals and a
    // letter for the side, so -33.856784 becomes 33.85678 S and 151.215297 rounds to 151.21530 E.
    photo.meta.gps = GPSPoint{-33.856784, 151.215297, std::nullopt};
    photo.meta.camera = "Apple iPhone 15 Pro";
    photo.address = "Bennelong Point, Sydney";
    return photo;
}

// Runs `body` on a new thread, so it gets formatters made afresh (they are kept per thread).
template <class Body>
void onNewThread(Body body) {
    // The join must come before the return: callers pass lambdas that capture their locals by
    // reference, and the changed time zone has to stay in force until the body ends.
    std::thread(body).join();
}

// Catches a date style not following the locale, or ISO dates that do.
TEST(CaptionDates, FormatDateByStyleAndLocale) {
    const DateTime date = at(2024, 3, 15, 14, 5, 9);
    struct Row {
        const char* locale;
        DateStyle style;
        const char* expected;
    };
    // The same day is written month first, day first or year first depending on the locale, while
    // the iso rows must stay identical. ar_EG is a hard case for iso, because that locale normally
    // writes dates with Arabic-Indic digits.
    const Row rows[] = {
        {"en_US", DateStyle::medium, "Mar 15, 2024"},  {"en_US", DateStyle::numeric, "03/15/2024"},
        {"en_US", DateStyle::iso, "2024-03-15"},       {"en_GB", DateStyle::medium, "15 Mar 2024"},
        {"en_GB", DateStyle::numeric, "15/03/2024"},   {"en_GB", DateStyle::iso, "2024-03-15"},
        {"de_DE", DateStyle::medium, "15.03.2024"},    {"de_DE", DateStyle::numeric, "15.03.2024"},
        {"de_DE", DateStyle::iso, "2024-03-15"},       {"fr_FR", DateStyle::medium, "15 mars 2024"},
        {"ja_JP", DateStyle::numeric, "2024/03/15"},   {"ar_EG", DateStyle::iso, "2024-03-15"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + std::string(rawValue(row.style)));
        EXPECT_EQ(formatDate(date, row.style, row.locale), row.expected);
    }
    // Numeric dates keep two-digit months and days.
    EXPECT_EQ(formatDate(at(2024, 1, 5, 0, 0), DateStyle::numeric, "en_US"), "01/05/2024");
    // Fractions of a second never round a date up.
    EXPECT_EQ(formatDate(DateTime{at(2024, 12, 31, 23, 59, 59).seconds + 0.999}, DateStyle::iso, "en_US"),
              "2024-12-31");
}

// Catches a 24-hour clock that varies by locale, or a narrow no-break space left in a time.
TEST(CaptionDates, FormatTimeByClockAndLocale) {
    struct Row {
        const char* locale;
        DateTime date;
        bool clock24;
        const char* expected;
    };
    // With the 12-hour clock the half hour after midnight reads 12:30, not 0:30, and the case of
    // the am/pm mark follows the locale. The 24-hour rows pad the hour to two digits, and midnight
    // is 00:00 rather than 24:00.
    const Row rows[] = {
        {"en_US", at(2024, 3, 15, 14, 5), false, "2:05 PM"}, {"en_US", at(2024, 3, 15, 9, 5), false, "9:05 AM"},
        {"en_US", at(2024, 3, 15, 0, 30), false, "12:30 AM"}, {"en_GB", at(2024, 3, 15, 14, 5), false, "2:05 pm"},
        {"de_DE", at(2024, 3, 15, 14, 5), false, "2:05 PM"}, {"en_US", at(2024, 3, 15, 14, 5), true, "14:05"},
        {"en_US", at(2024, 3, 15, 9, 5), true, "09:05"},     {"de_DE", at(2024, 3, 15, 9, 5), true, "09:05"},
        {"en_GB", at(2024, 3, 15, 0, 0), true, "00:00"},     {"ja_JP", at(2024, 3, 15, 14, 5), true, "14:05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + (row.clock24 ? " 24h" : " 12h"));
        const std::string time = formatTime(row.date, row.clock24, row.locale);
        EXPECT_EQ(time, row.expected);
        // ICU's locale data can put U+202F before AM or PM. It looks like a plain space in a
        // failure message, so this separate check tells that cause apart from other mismatches.
        EXPECT_EQ(time.find("\u202F"), std::string::npos);
    }
}

// Catches formatters using the machine's time zone, which would move capture times.
TEST(CaptionDates, AlwaysFormattedInUTC) {
    // Half an hour before a new year makes a shift visible. Kiritimati (UTC+14) would give 13:30
    // on January 1 and Kolkata (UTC+5:30) 05:00 on January 1, while Pago Pago (UTC-11) would keep
    // the day but show 12:30.
    const DateTime lateEvening = at(2024, 12, 31, 23, 30);
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        // createDefault hands over a copy that the caller owns, so it still holds the old zone
        // after the default is replaced.
        std::unique_ptr<icu::TimeZone> before(icu::TimeZone::createDefault());
        // adoptDefault takes ownership of the new zone, so it must not be deleted here. The change
        // has to come before the thread starts: formatters already held by this thread could have
        // been made under the earlier zone and would hide a mistake.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
        onNewThread([&] {
            EXPECT_EQ(formatDate(lateEvening, DateStyle::medium, "en_US"), "Dec 31, 2024");
            EXPECT_EQ(formatDate(lateEvening, DateStyle::numeric, "de_DE"), "31.12.2024");
            EXPECT_EQ(formatDate(lateEvening, DateStyle::iso, "en_GB"), "2024-12-31");
            EXPECT_EQ(formatTime(lateEvening, false, "en_US"), "11:30 PM");
            EXPECT_EQ(formatTime(lateEvening, true, "en_US"), "23:30");
        });
        // setDefault copies its argument, so the unique_ptr still frees its own zone. Without this
        // step later tests in the process would run in the changed zone.
        icu::TimeZone::setDefault(*before);
    }
}

// Catches the wrong environment variable winning, or its character set breaking the locale.
TEST(CaptionDates, UserLocaleFromEnvironment) {
    struct Row {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        const char* expected;
    };
    // LC_ALL beats LC_TIME, which beats LANG. In the second row all three are set and the British
    // form wins; in the third just LANG is left, and its ".utf8@euro" ending must not spoil de_DE.
    // In the last row the C locale still counts as a choice: it gives the American form instead of
    // passing on to de_DE.
    const Row rows[] = {
        {"", "de_DE.UTF-8", "en_US.UTF-8", "15.03.2024"},
        {"en_GB.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "15 Mar 2024"},
        {nullptr, nullptr, "de_DE.utf8@euro", "15.03.2024"},
        {nullptr, "fr_FR", nullptr, "15 mars 2024"},
        {"C.UTF-8", "de_DE", nullptr, "Mar 15, 2024"},
    };
    const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        // The value is copied because later setenv calls may invalidate the pointer from getenv.
        // An empty optional records that the variable was not set at all, which differs from being
        // set to no text.
        if (const char* value = std::getenv(names[i])) saved[i] = value;
    }
    for (const Row& row : rows) {
        const char* values[] = {row.lcAll, row.lcTime, row.lang};
        for (int i = 0; i < 3; ++i) {
            // A null in a row means the variable is absent. That needs unsetenv, since setenv can
            // only give a variable a value, not remove it.
            if (values[i] != nullptr) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
        SCOPED_TRACE(row.expected);
        // The rows share one thread, which keeps its formatters, so a formatter reused from the
        // previous row's locale would fail here.
        EXPECT_EQ(formatDate(at(2024, 3, 15, 14, 5), DateStyle::medium, ""), row.expected);
    }
    // The environment belongs to the whole process, so each variable goes back to its old value or
    // to being unset.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) {
            setenv(names[i], saved[i]->c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

// Catches a wrong or missing token value, or a stored address used while the setting is off.
TEST(CaptionTokens, ValuesOfAPhoto) {
    CaptionStyle withAddresses = style("");
    withAddresses.useAddresses = true;
    const std::map<std::string, std::string> expected{
        {"date", "Mar 15, 2024"},
        {"time", "2:05 PM"},
        {"location", "Bennelong Point, Sydney"},
        {"coordinates", "33.85678\u00B0 S, 151.21530\u00B0 E"},
        {"address", "Bennelong Point, Sydney"},
        {"section", "Roof"},
        {"number", "12"},
        {"file", "IMG_0042"},
        {"camera", "Apple iPhone 15 Pro"},
    };
    // Comparing whole maps also catches an extra or a missing token. With addresses on, location
    // takes the stored address although coordinates are known, and the file token drops the
    // extension.
    EXPECT_EQ(tokens(samplePhoto(), 12, "Roof", withAddresses), expected);

    // Without the address setting the stored address is not used, and location falls back.
    std::map<std::string, std::string> off = tokens(samplePhoto(), std::nullopt, "", style(""));
    EXPECT_EQ(off.at("address"), "");
    EXPECT_EQ(off.at("location"), "33.85678\u00B0 S, 151.21530\u00B0 E");
    EXPECT_EQ(off.at("number"), "");

    // Two dots in the name show that just the last extension is cut, leaving "archive.tar".
    ReportPhoto bare = testing::testPhoto(2, 1000, "archive.tar.gz");
    bare.address = "";
    std::map<std::string, std::string> empty = tokens(bare, std::nullopt, "", withAddresses);
    // A token without a value still has an entry. Rendering depends on this: a known but empty
    // token disappears, while a name not in the map stays in the text with its braces.
    EXPECT_EQ(empty.size(), 9u);
    EXPECT_EQ(empty.at("file"), "archive.tar");
    for (const char* key : {"date", "time", "location", "coordinates", "address", "section", "number", "camera"}) {
        EXPECT_EQ(empty.at(key), "") << key;
    }
}

// Catches stray separators, brackets or braces left by empty and unknown tokens.
TEST(CaptionTokens, StampsOfTemplates) {
    // The base photo has neither a capture time nor a position. The two copies add one of them
    // each, so a row can empty one side of a separator at a time.
    ReportPhoto noTimeNoPlace = testing::testPhoto(3, 1000, "README");
    ReportPhoto timeOnly = noTimeNoPlace;
    timeOnly.meta.captured = at(2024, 3, 15, 14, 5);
    ReportPhoto placeOnly = noTimeNoPlace;
    placeOnly.meta.gps = GPSPoint{48.85837, 2.294481, std::nullopt};
    const std::string dot = "\u00B7";
    struct Row {
        const char* what;
        ReportPhoto photo;
        std::optional<std::int64_t> number;
        std::string section;
        std::string templateText;
        std::string expected;
    };
    // Worked cases: with no number, "No. {number}:" becomes "No. :" and the colon is dropped, but
    // the full stop stays. In "{a{date} {date}" a name runs to the next closing brace, so "a{date"
    // is an unknown name and is kept whole. In the last row "Hall , , Mar 15, 2024" first merges
    // the two commas, then joins the one left to "Hall".
    const Row rows[] = {
        {"default, nothing known", noTimeNoPlace, 1, "Kitchen", std::string(CaptionTemplate::defaultTemplate), ""},
        {"default, time only", timeOnly, 1, "", std::string(CaptionTemplate::defaultTemplate), "Mar 15, 2024 2:05 PM"},
        {"default, place only", placeOnly, 1, "", std::string(CaptionTemplate::defaultTemplate),
         "48.85837\u00B0 N, 2.29448\u00B0 E"},
        {"default, everything", samplePhoto(), 1, "", std::string(CaptionTemplate::defaultTemplate),
         "Mar 15, 2024 2:05 PM " + dot + " 33.85678\u00B0 S, 151.21530\u00B0 E"},
        {"section preset, only place", placeOnly, 1, "", "{section} " + dot + " {date} " + dot + " {location}",
         "48.85837\u00B0 N, 2.29448\u00B0 E"},
        {"section preset, all three", samplePhoto(), 1, "Roof", "{section} " + dot + " {date} " + dot + " {location}",
         "Roof " + dot + " Mar 15, 2024 " + dot + " 33.85678\u00B0 S, 151.21530\u00B0 E"},
        {"number missing", noTimeNoPlace, std::nullopt, "", "Photo {number}", "Photo"},
        {"number missing, colon", noTimeNoPlace, std::nullopt, "", "No. {number}:", "No."},
        {"number present", noTimeNoPlace, 7, "", "No. {number}:", "No. 7"},
        {"address setting off", samplePhoto(), 1, "", "({address})", ""},
        {"file name", samplePhoto(), 1, "", "{file} " + dot + " {date}", "IMG_0042 " + dot + " Mar 15, 2024"},
        {"token case", samplePhoto(), 1, "", "{Camera} {CAMERA}", "Apple iPhone 15 Pro Apple iPhone 15 Pro"},
        {"unknown tokens stay", samplePhoto(), 1, "", "{weather} {} {date}", "{weather} {} Mar 15, 2024"},
        {"unclosed token stays", samplePhoto(), 1, "", "{camera} {date", "Apple iPhone 15 Pro {date"},
        {"brace inside a name", samplePhoto(), 1, "", "{a{date} {date}", "{a{date} Mar 15, 2024"},
        {"lone closing brace", samplePhoto(), 1, "", "} {number} }", "} 1 }"},
        {"separators between empties", noTimeNoPlace, std::nullopt, "", "{date} | {time} - {number} / {camera}", ""},
        {"comma after a value", timeOnly, std::nullopt, "Hall", "{section} , {camera} , {date}",
         "Hall, Mar 15, 2024"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // style() leaves addresses off, which is why "({address})" shrinks to an empty bracket
        // pair and then to nothing, even though the sample photo has an address.
        EXPECT_EQ(stamp(row.photo, row.number, row.section, style(row.templateText)), row.expected);
    }
}

// Catches the photo's own line being rendered or tidied.
TEST(CaptionTokens, StampOverride) {
    ReportPhoto photo = samplePhoto();
    photo.stampOverride = "";
    EXPECT_EQ(stamp(photo, 1, "Roof", style("{date}")), "");
    // Tidying would remove the outer spaces and the trailing dot, so their survival shows that an
    // override skips that step as well as the template.
    photo.stampOverride = "  Taken by drone · ";
    EXPECT_EQ(stamp(photo, 1, "Roof", style("{date}")), "  Taken by drone · ");
}

// Catches token values scanned again for tokens.
TEST(CaptionRender, ValuesAreNotRescanned) {
    // Two values look like tokens themselves. Text typed by a user may contain braces, so replaced
    // text must be passed over rather than searched again.
    const std::map<std::string, std::string> values{{"address", "Unit {4}"}, {"date", "{address}"}, {"n", ""}};
    EXPECT_EQ(render("{address}", values), "Unit {4}");
    // A second scan would turn the first "{address}" into "Unit {4}". The upper-case name also
    // shows that names are lower-cased before the lookup.
    EXPECT_EQ(render("{date} {ADDRESS}", values), "{address} Unit {4}");
    EXPECT_EQ(render("", values), "");
    // render tidies its result too: the text becomes "[] () x", and both empty pairs go together
    // with their spaces.
    EXPECT_EQ(render("[{n}] ({n}) x", values), "x");
    // Token names are lower-cased by Unicode rules, not only ASCII.
    EXPECT_EQ(render("{\u00C9T\u00C9}", {{"\u00E9t\u00E9", "summer"}}), "summer");
}

// Catches each tidy rule going wrong on the case it exists for.
TEST(CaptionRender, TidyRules) {
    struct Row {
        std::string text;
        std::string expected;
    };
    const std::string dot = "\u00B7";
    // In a run of separators the first survives, so "a | - / b" keeps the bar. Because "(())"
    // loses just its inner pair, tidying a result again can change it further. The U+0387 row
    // merges two look-alikes as separators but leaves the character as written, not replaced by
    // U+00B7.
    const Row rows[] = {
        {"", ""},
        {"   ", ""},
        {"a  b   c", "a b c"},
        {" " + dot + " a", "a"},                           // leading separator
        {"a " + dot + " ", "a"},                           // trailing separator
        {"a " + dot + " " + dot + " b", "a " + dot + " b"},  // doubled separator
        {"a | - / b", "a | b"},
        {"\u2013 a \u2014 b ;", "a \u2014 b"},
        {"a , b", "a, b"},                                 // a lone comma moves to the value before
        {"a ,", "a"},
        {"a,,;:", "a"},                                    // trailing punctuation, repeatedly
        {"a ,;:", "a"},
        {"a:b", "a:b"},
        {"a -b", "a -b"},                                  // only whole words are separators
        {"() a [] b ( ) c [ ]", "a b c"},
        {"(())", "()"},                                    // one pass for each bracket pair
        {"(x)", "(x)"},
        {"a\tb", "a\tb"},                                  // only spaces split words
        {"\t a \t", "a"},                                  // spaces and tabs trimmed at both ends
        {"\na\n", "\na\n"},                                // line breaks are not trimmed
        {"a \u0387 \u0387 b", "a \u0387 b"},               // canonically the middle dot
        {"a\u037E", "a"},                                  // canonically the semicolon
        {"a \u00B7\u0301 b", "a \u00B7\u0301 b"},          // a separator with a mark is a word
        {"Kitchen \u00B7 ", "Kitchen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(tidy(row.text), row.expected);
    }
}

// Catches a changed token or preset table, or a preset that leaves braces behind.
TEST(CaptionTemplates, TokenAndPresetTables) {
    // The default template is reachable under two names, and both must give the same text.
    EXPECT_EQ(CaptionTemplate::defaultTemplate, std::string_view(defaultCaptionTemplate));
    EXPECT_EQ(CaptionTemplate::defaultTemplate, "{date} {time} \u00B7 {location}");

    const CaptionTemplate::TextPairs& tokenList = CaptionTemplate::tokens();
    ASSERT_EQ(tokenList.size(), 9u);
    EXPECT_EQ(tokenList.front(), (std::pair<std::string, std::string>("{date}", "Date taken")));
    EXPECT_EQ(tokenList[2].second, "Address if looked up, else GPS coordinates");
    EXPECT_EQ(tokenList.back(), (std::pair<std::string, std::string>("{camera}", "Camera or phone model")));
    const std::map<std::string, std::string> values = tokens(samplePhoto(), 3, "Roof", style(""));
    for (const auto& [token, help] : tokenList) {
        // Taking size - 2 characters from position 1 strips the braces: "{date}" has 6 characters
        // and yields the 4 of "date". A token listed for users but given no value would fail here.
        EXPECT_TRUE(values.contains(token.substr(1, token.size() - 2))) << token;
    }

    const CaptionTemplate::TextPairs& presetList = CaptionTemplate::presets();
    ASSERT_EQ(presetList.size(), 6u);
    EXPECT_EQ(presetList[0], (std::pair<std::string, std::string>("Date, time and place",
                                                                  std::string(CaptionTemplate::defaultTemplate))));
    EXPECT_EQ(presetList[3], (std::pair<std::string, std::string>("Section, date and place",
                                                                  "{section} \u00B7 {date} \u00B7 {location}")));
    EXPECT_EQ(presetList[5], (std::pair<std::string, std::string>("File name and date", "{file} \u00B7 {date}")));
    for (const auto& [name, templateText] : presetList) {
        // Empty tokens vanish, so a brace left in the result means a preset uses a name that has
        // no entry in the values.
        EXPECT_EQ(render(templateText, values).find('{'), std::string::npos) << name;
    }
    EXPECT_EQ(&CaptionTemplate::presets(), &presetList);  // made once
}

// Catches a caption style field not taken from the report's settings.
TEST(CaptionTemplates, StyleFromSettings) {
    ReportSettings settings;
    settings.captionTemplate = "{file}";
    settings.dateStyle = DateStyle::iso;
    settings.clock24 = true;
    settings.lookUpAddresses = true;
    // The date style, clock and address values differ from those of a fresh CaptionStyle, so a
    // field that fromSettings forgot to copy would break the equality.
    CaptionStyle expected;
    expected.templateText = "{file}";
    expected.dateStyle = DateStyle::iso;
    expected.clock24 = true;
    expected.useAddresses = true;
    expected.locale = "de_DE";
    EXPECT_EQ(CaptionStyle::fromSettings(settings, "de_DE"), expected);
    EXPECT_EQ(CaptionStyle::fromSettings(ReportSettings{}, "en_US").templateText, CaptionTemplate::defaultTemplate);
}

// Catches locale, date style and clock not reaching the rendered stamp.
TEST(CaptionTemplates, GermanStamp) {
    ReportSettings settings;
    settings.clock24 = true;
    settings.dateStyle = DateStyle::numeric;
    // The date and clock change with the settings, but coordinates keep a decimal point and the
    // letters S and E in German too.
    EXPECT_EQ(stamp(samplePhoto(), 1, "", CaptionStyle::fromSettings(settings, "de_DE")),
              "15.03.2024 14:05 \u00B7 33.85678\u00B0 S, 151.21530\u00B0 E");
}

}  // namespace
}  // namespace lumograph
