/*
 * Checks the conversion between raw image property dictionaries and PhotoMeta, in both directions,
 * along with the date and GPS helpers underneath. The calendar function is pinned to known Unix
 * seconds first, because expected times in the later tables are built with that same function.
 * Most tests walk a table of rows, fill the dictionaries of an ImageProperties, run fromProperties
 * and compare one field or the whole result. The last two tests go the other way, building
 * properties for a new image and then reading them back. Tests share no mutable state, so they can
 * run in any order.
 */
#include "lumograph/metadata/photo_metadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace lumograph {

// GoogleTest finds PrintTo by argument-dependent lookup when an EXPECT_EQ fails, so it stands in
// the lumograph namespace and not in the unnamed one below.
inline void PrintTo(const DateTime& date, std::ostream* out) { *out << "DateTime(" << date.seconds << ")"; }

namespace {

using namespace PhotoMetadata;
namespace Key = PropertyKey;

// Builds an expected time for the tables. date() takes whole seconds only, so the fraction is
// added afterwards: at(2024, 3, 15, 14, 5, 9, 0.5) is half a second past 14:05:09. An error in
// date() would shift these expectations too, which is why the first test compares date() with
// fixed Unix seconds.
DateTime at(int year, int month, int day, int hour, int minute, int second, double fraction = 0) {
    std::optional<DateTime> made = date(year, month, day, hour, minute, second);
    // This has to be an EXPECT: the ASSERT macros leave with a plain return, which does not
    // compile in a function that returns a value.
    EXPECT_TRUE(made.has_value());
    // If date() gave nothing, the check above has already failed the test; value_or then supplies
    // a default DateTime so the remaining rows still run without an exception.
    return DateTime{made.value_or(DateTime{}).seconds + fraction};
}

// Leaving out the altitude gives a point with nullopt there, which is how the tables express a
// position whose altitude was missing or dropped.
GPSPoint point(double latitude, double longitude, std::optional<double> altitude = std::nullopt) {
    return GPSPoint{latitude, longitude, altitude};
}

// Fills only the image dictionary, with both sizes as 64-bit integers, and leaves exif, tiff and
// gps empty. Tests that need sizes of another kind build the dictionary themselves.
ImageProperties sized(std::int64_t width, std::int64_t height) {
    ImageProperties properties;
    properties.image = {{std::string(Key::pixelWidth), width}, {std::string(Key::pixelHeight), height}};
    return properties;
}

// Catches calendar arithmetic errors: leap years, carries, the 2001 reference, overflow.
TEST(PhotoMetadataDate, MakesWallClockReadingsAsUTC) {
    // DateTime counts seconds from the start of 2001, so this reading is exactly zero and earlier
    // ones are negative.
    EXPECT_EQ(date(2001, 1, 1, 0, 0, 0), DateTime{0});
    // Worked through: 15 March 2024 is day 19797 after 1 January 1970, or 1710460800 seconds, and
    // 14:05:09 adds 50709, giving 1710511509.
    EXPECT_EQ(date(2024, 3, 15, 14, 5, 9), DateTime::fromUnix(1710511509));
    EXPECT_EQ(date(1970, 1, 1, 0, 0, 0), DateTime::fromUnix(0));
    EXPECT_EQ(date(2024, 2, 29, 12, 0, 0), DateTime::fromUnix(1709208000));
    // A time before 1970 checks that negative day counts work: 1901 starts 25202 days earlier, and
    // 25202 times 86400 is 2177452800.
    EXPECT_EQ(date(1901, 1, 1, 0, 0, 0), DateTime::fromUnix(-2177452800));
    EXPECT_EQ(date(9999, 12, 31, 23, 59, 59), DateTime::fromUnix(253402300799));
    // Carries: month 13, month 0, day 0 and day 32, hour 24, as the calendar rolls them.
    EXPECT_EQ(date(2023, 13, 1, 0, 0, 0), date(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(date(2024, 0, 1, 0, 0, 0), date(2023, 12, 1, 0, 0, 0));
    EXPECT_EQ(date(2024, 3, 0, 0, 0, 0), date(2024, 2, 29, 0, 0, 0));
    // February 2023 has 28 days, so day 31 lies three days past its end and lands on 3 March.
    EXPECT_EQ(date(2023, 2, 31, 0, 0, 0), date(2023, 3, 3, 0, 0, 0));
    EXPECT_EQ(date(2024, 3, 15, 24, 0, 0), date(2024, 3, 16, 0, 0, 0));
    // Proleptic Gregorian before 1582: 1500 is no leap year.
    EXPECT_EQ(date(1500, 3, 1, 0, 0, 0)->seconds - date(1500, 2, 28, 0, 0, 0)->seconds, 86400);
    // Nothing overflows at the ends of the 64-bit range.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t least = std::numeric_limits<std::int64_t>::min();
    // The extreme value sits in the year, then the month, then the second. Each call must report
    // nullopt; a wrapped result would look like an ordinary date.
    EXPECT_EQ(date(most, 1, 1, 0, 0, 0), std::nullopt);
    EXPECT_EQ(date(2024, least, 1, 0, 0, 0), std::nullopt);
    EXPECT_EQ(date(2024, 1, 1, 0, 0, most), std::nullopt);
}

// Catches date parsing that accepts out-of-range parts or reads the wrong runs of digits.
TEST(PhotoMetadataParse, ExifDateTexts) {
    struct Row {
        const char* text;
        std::optional<DateTime> expected;
    };
    // The parser takes runs of ASCII digits as numbers in order and needs at least five; a missing
    // sixth means zero seconds. Unlike date(), it refuses month 13, day 32, hour 24 and minute 60,
    // and accepts years 1901 to 9999 only. Two things are lenient: day 31 of a shorter month rolls
    // over, and seconds of 60 or 61 become 59. A dropped run shifts the rest forward: without its
    // year, "03:15 14:05:09" reads as year 3 and is refused.
    const Row rows[] = {
        {"2024:03:15 14:05:09", at(2024, 3, 15, 14, 5, 9)},
        {"2024-03-15T14:05", at(2024, 3, 15, 14, 5, 0)},
        {"2024:03:15 14:05:09.123+02:00", at(2024, 3, 15, 14, 5, 9)},  // numbers after the sixth ignored
        {"  2024 / 3 / 15 , 7h 5m", at(2024, 3, 15, 7, 5, 0)},
        {"0000:00:00 00:00:00", std::nullopt},  // a clock that was never set
        {"2024:03:15 14", std::nullopt},        // four numbers
        {"", std::nullopt},
        {"2024:03:15 24:00:00", std::nullopt},
        {"2024:03:15 14:60:00", std::nullopt},
        {"2024:03:15 14:05:61", at(2024, 3, 15, 14, 5, 59)},
        {"2024:03:15 14:05:60", at(2024, 3, 15, 14, 5, 59)},  // a leap second
        {"2024:13:01 00:00:00", std::nullopt},
        {"2024:00:01 00:00:00", std::nullopt},
        {"2024:03:00 00:00:00", std::nullopt},
        {"2024:03:32 00:00:00", std::nullopt},
        {"2023:02:31 10:00:00", at(2023, 3, 3, 10, 0, 0)},  // runs into March
        {"1900:12:31 23:59:59", std::nullopt},
        {"1901:01:01 00:00:00", at(1901, 1, 1, 0, 0, 0)},
        {"9999:12:31 23:59:59", at(9999, 12, 31, 23, 59, 59)},
        {"10000:01:01 00:00:00", std::nullopt},  // beyond four-digit years, like before 1901
        {"99999999999999999999:2024:03:15 14:05:09", at(2024, 3, 15, 14, 5, 9)},  // too long for 64 bits: dropped
        {"\u0662\u0660\u0662\u0664:03:15 14:05:09", std::nullopt},  // Arabic-Indic year dropped: 3 is the year
        {"2024:03:15 14:05:\uFF10\uFF19", at(2024, 3, 15, 14, 5, 0)},  // full-width seconds dropped
        {"2024:03:15 14:05:1\u00BD", at(2024, 3, 15, 14, 5, 0)},       // a run with a fraction dropped
        {"2024\u00E9:03:15 14:05", at(2024, 3, 15, 14, 5, 0)},           // letters separate
    };
    for (const Row& row : rows) {
        // Adds the row's text to any failure message, since the line number is the same for all
        // rows.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(parseExifDate(row.text), row.expected);
    }
}

// Catches sizes not turned for orientations 5 to 8, or wrong-kind values taken as sizes.
TEST(PhotoMetadataProperties, PixelSizeFollowsOrientation) {
    struct Row {
        // Held as a PropertyValue so that rows can vary the kind of the value as well as the
        // number.
        PropertyValue orientation;
        std::int64_t width, height;
    };
    // Orientations 5 to 8 include a quarter turn, so width and height trade places. 9 is outside
    // the defined values and turns nothing. The real number 6.0 counts as 6, while the text "6" is
    // the wrong kind and is ignored.
    const Row rows[] = {
        {std::int64_t{1}, 4032, 3024}, {std::int64_t{3}, 4032, 3024}, {std::int64_t{4}, 4032, 3024},
        {std::int64_t{5}, 3024, 4032}, {std::int64_t{6}, 3024, 4032}, {std::int64_t{8}, 3024, 4032},
        {std::int64_t{9}, 4032, 3024}, {6.0, 3024, 4032},              {std::string("6"), 4032, 3024},
    };
    for (const Row& row : rows) {
        ImageProperties properties = sized(4032, 3024);
        properties.image[std::string(Key::orientation)] = row.orientation;
        PhotoMeta meta = fromProperties(properties);
        EXPECT_EQ(meta.pixelWidth, row.width);
        EXPECT_EQ(meta.pixelHeight, row.height);
    }

    // A real size is cut, not rounded, so 640.9 gives 640. A size given as text is not parsed and
    // leaves 0, without affecting the other dimension.
    ImageProperties odd;
    odd.image = {{std::string(Key::pixelWidth), 640.9}, {std::string(Key::pixelHeight), std::string("480")}};
    PhotoMeta meta = fromProperties(odd);
    EXPECT_EQ(meta.pixelWidth, 640);
    EXPECT_EQ(meta.pixelHeight, 0);
    // A real number beyond the 64-bit range or NaN is no size (and no undefined conversion).
    odd.image = {{std::string(Key::pixelWidth), 1e300},
                 {std::string(Key::pixelHeight), std::numeric_limits<double>::quiet_NaN()}};
    meta = fromProperties(odd);
    EXPECT_EQ(meta.pixelWidth, 0);
    EXPECT_EQ(meta.pixelHeight, 0);
}

// Catches values invented for a file that gives only its size.
TEST(PhotoMetadataProperties, OnlyPixelSize) {
    // Comparing the whole struct means that a value made up for any field that takes part in its
    // equality fails the test, not only a wrong size.
    PhotoMeta expected;
    expected.pixelWidth = 800;
    expected.pixelHeight = 600;
    EXPECT_EQ(fromProperties(sized(800, 600)), expected);
    EXPECT_EQ(fromProperties(ImageProperties{}), PhotoMeta{});
}

// Catches the wrong date key winning, or sub-seconds misread or misapplied.
TEST(PhotoMetadataProperties, CaptureTimeChoice) {
    // The two times differ in every part, so a failure shows which key was taken.
    const std::string good = "2024:03:15 14:05:09";
    const std::string other = "2020:01:02 03:04:05";
    struct Row {
        const char* what;
        // The dictionaries stay apart in the row because the same key counts in one and not in the
        // other: DateTime is read from tiff and ignored in exif.
        PropertyDictionary exif;
        PropertyDictionary tiff;
        std::optional<DateTime> expected;
    };
    // The order is DateTimeOriginal, DateTimeDigitized, then the tiff DateTime. The first one
    // holding text decides, even if it cannot be parsed: a zeroed original gives no time at all,
    // while an original stored as a number is passed over. Sub-second digits are decimals after
    // the point, so "5" is 0.5, "25" is 0.25 and "050" is 0.05. They are added to whichever time
    // was chosen, including the digitized and the file time.
    const Row rows[] = {
        {"original first", {{"DateTimeOriginal", good}, {"DateTimeDigitized", other}}, {{"DateTime", other}},
         at(2024, 3, 15, 14, 5, 9)},
        {"digitized next", {{"DateTimeDigitized", good}}, {{"DateTime", other}}, at(2024, 3, 15, 14, 5, 9)},
        {"file time last", {}, {{"DateTime", good}}, at(2024, 3, 15, 14, 5, 9)},
        {"a number is not text", {{"DateTimeOriginal", std::int64_t{2024}}, {"DateTimeDigitized", good}}, {},
         at(2024, 3, 15, 14, 5, 9)},
        {"unreadable text decides", {{"DateTimeOriginal", std::string("0000:00:00 00:00:00")},
                                     {"DateTimeDigitized", good}}, {}, std::nullopt},
        {"tiff time only in tiff", {{"DateTime", good}}, {}, std::nullopt},
        {"subseconds 5", {{"DateTimeOriginal", good}, {"SubsecTimeOriginal", std::string("5")}}, {},
         at(2024, 3, 15, 14, 5, 9, 0.5)},
        {"subseconds 25", {{"DateTimeOriginal", good}, {"SubsecTimeOriginal", std::string("25")}}, {},
         at(2024, 3, 15, 14, 5, 9, 0.25)},
        {"subseconds 050", {{"DateTimeOriginal", good}, {"SubsecTimeOriginal", std::string("050")}}, {},
         at(2024, 3, 15, 14, 5, 9, 0.05)},
        {"subseconds keep only digits", {{"DateTimeOriginal", good}, {"SubsecTimeOriginal", std::string(" 2-5 ")}},
         {}, at(2024, 3, 15, 14, 5, 9, 0.25)},
        {"subseconds empty", {{"DateTimeOriginal", good}, {"SubsecTimeOriginal", std::string("")}}, {},
         at(2024, 3, 15, 14, 5, 9)},
        {"subseconds in another script", {{"DateTimeOriginal", good}, {"SubsecTimeOriginal", std::string("\u0665")}},
         {}, at(2024, 3, 15, 14, 5, 9)},
        {"subseconds as a number", {{"DateTimeOriginal", good}, {"SubsecTimeOriginal", std::int64_t{5}}}, {},
         at(2024, 3, 15, 14, 5, 9)},
        {"subseconds with the digitized time", {{"DateTimeDigitized", good}, {"SubsecTimeOriginal", std::string("5")}},
         {}, at(2024, 3, 15, 14, 5, 9, 0.5)},
        {"subseconds with the file time", {{"SubsecTimeOriginal", std::string("75")}}, {{"DateTime", good}},
         at(2024, 3, 15, 14, 5, 9, 0.75)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ImageProperties properties;
        properties.exif = row.exif;
        properties.tiff = row.tiff;
        EXPECT_EQ(fromProperties(properties).captured, row.expected);
    }
}

// Catches an offset text altered, applied, or taken from the wrong key.
TEST(PhotoMetadataProperties, OffsetText) {
    ImageProperties properties;
    // Both offset keys are present, and the preferred one carries spaces, so the checks below can
    // tell a wrong key from a trimmed text.
    properties.exif = {{"DateTimeOriginal", std::string("2024:03:15 14:05:09")},
                       {"OffsetTimeOriginal", std::string(" +02:00 ")},
                       {"OffsetTime", std::string("+01:00")}};
    PhotoMeta meta = fromProperties(properties);
    EXPECT_EQ(meta.offset, " +02:00 ");
    // The offset is only reported: the capture time stays the wall-clock reading 14:05:09 and is
    // not moved two hours to UTC.
    EXPECT_EQ(meta.captured, at(2024, 3, 15, 14, 5, 9));
    // With the original's offset gone, the general OffsetTime is the fallback.
    properties.exif.erase("OffsetTimeOriginal");
    EXPECT_EQ(fromProperties(properties).offset, "+01:00");
    // An offset stored as a number is not turned into text; the field is left empty.
    properties.exif["OffsetTime"] = std::int64_t{2};
    EXPECT_EQ(fromProperties(properties).offset, std::nullopt);
}

// Catches wrong signs from references, positions out of range, (0, 0), or a non-finite altitude kept.
TEST(PhotoMetadataProperties, GpsPositions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        PropertyDictionary gps;
        std::optional<GPSPoint> expected;
    };
    // The sign comes from the reference alone and the number gives only the size: -10 with "N"
    // becomes 10, and -7 without a reference becomes 7. Just "S" and "W", in either case, negate;
    // "South" does not. The limits 90 and 180 are themselves valid. Exactly (0, 0) counts as no
    // position, but a single zero is fine. An altitude reference equal to 1, whole or real, makes
    // 12.5 into -12.5. A bad coordinate drops the whole point, a bad altitude only itself.
    const Row rows[] = {
        {"north east by default", {{"Latitude", 48.85837}, {"Longitude", 2.294481}}, point(48.85837, 2.294481)},
        {"south west", {{"Latitude", 33.856784}, {"LatitudeRef", std::string("S")}, {"Longitude", 151.215297},
                        {"LongitudeRef", std::string("W")}}, point(-33.856784, -151.215297)},
        {"lower-case references", {{"Latitude", 1.5}, {"LatitudeRef", std::string("s")}, {"Longitude", 2.5},
                                   {"LongitudeRef", std::string("w")}}, point(-1.5, -2.5)},
        {"other reference texts are north and east", {{"Latitude", 1.5}, {"LatitudeRef", std::string("South")},
                                                     {"Longitude", 2.5}, {"LongitudeRef", std::string("")}},
         point(1.5, 2.5)},
        {"negative with N becomes positive", {{"Latitude", -10.0}, {"LatitudeRef", std::string("N")},
                                             {"Longitude", -20.0}}, point(10, 20)},
        {"whole numbers", {{"Latitude", std::int64_t{45}}, {"Longitude", std::int64_t{-7}}}, point(45, 7)},
        {"no longitude", {{"Latitude", 10.0}}, std::nullopt},
        {"text coordinates", {{"Latitude", std::string("10")}, {"Longitude", 20.0}}, std::nullopt},
        {"exactly zero", {{"Latitude", 0.0}, {"Longitude", 0.0}}, std::nullopt},
        {"zero latitude only", {{"Latitude", 0.0}, {"Longitude", 10.0}}, point(0, 10)},
        {"latitude 95", {{"Latitude", 95.0}, {"Longitude", 10.0}}, std::nullopt},
        {"latitude 90", {{"Latitude", 90.0}, {"Longitude", 180.0}}, point(90, 180)},
        {"longitude 180.5", {{"Latitude", 10.0}, {"Longitude", 180.5}}, std::nullopt},
        {"NaN latitude", {{"Latitude", nan}, {"Longitude", 10.0}}, std::nullopt},
        {"infinite longitude", {{"Latitude", 10.0}, {"Longitude", infinity}}, std::nullopt},
        {"altitude below sea level", {{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", 12.5},
                                      {"AltitudeRef", std::int64_t{1}}}, point(1, 2, -12.5)},
        {"altitude reference 0", {{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", 12.5},
                                  {"AltitudeRef", std::int64_t{0}}}, point(1, 2, 12.5)},
        {"altitude without reference", {{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", 12.5}},
         point(1, 2, 12.5)},
        {"altitude reference 1.0", {{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", std::int64_t{30}},
                                    {"AltitudeRef", 1.0}}, point(1, 2, -30)},
        {"altitude reference as text", {{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", 12.5},
                                        {"AltitudeRef", std::string("1")}}, point(1, 2, 12.5)},
        // n/0 altitudes are dropped: they could be neither stored in JSON nor compared.
        {"infinite altitude", {{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", infinity}}, point(1, 2)},
        {"NaN altitude", {{"Latitude", 1.0}, {"Longitude", 2.0}, {"Altitude", nan}}, point(1, 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row is checked on the helper and again through fromProperties, so a position lost
        // or changed on its way into PhotoMeta also fails.
        EXPECT_EQ(gpsPoint(row.gps), row.expected);
        ImageProperties properties;
        properties.gps = row.gps;
        EXPECT_EQ(fromProperties(properties).gps, row.expected);
    }
}

// Catches a doubled maker in camera names, or a maker match that is not by whole characters.
TEST(PhotoMetadataProperties, CameraNames) {
    struct Row {
        // Optional, because a missing key and an empty text are separate inputs, though both must
        // count as no name.
        std::optional<std::string> make, model;
        std::optional<std::string> expected;
    };
    // Spaces and tabs are trimmed from both ends of each name, then the maker is put in front
    // unless the model already starts with it, ignoring case. "NIKON CORPORATION" is not a prefix
    // of "NIKON Z 6", so both stay. The match respects accents and treats composed and decomposed
    // forms as equal; comparing bytes would wrongly find "Cafe" at the start of a decomposed
    // "Café".
    const Row rows[] = {
        {"Canon", "Canon EOS R5", "Canon EOS R5"},
        {"Apple", "iPhone 15 Pro", "Apple iPhone 15 Pro"},
        {"NIKON CORPORATION", "NIKON Z 6", "NIKON CORPORATION NIKON Z 6"},
        {"Apple", "", "Apple"},
        {"", "", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "Pixel 8", "Pixel 8"},
        {"Canon  \t", " Canon EOS R5\t", "Canon EOS R5"},
        {"CANON", "canon eos r5", "canon eos r5"},
        {"samsung", "SM-G991B", "samsung SM-G991B"},
        {" \t ", "X100V", "X100V"},
        {"Leica\n", "Leica Q2", "Leica\n Leica Q2"},  // line breaks are not trimmed
        {"Citro\u00EBn", "CITRO\u00CBN Cam", "CITRO\u00CBN Cam"},
        {"Citroe\u0308n", "Citro\u00EBn Cam", "Citro\u00EBn Cam"},           // canonically equal forms
        {"Cafe", "Caf\u00E9 One", "Cafe Caf\u00E9 One"},                        // "e" is no prefix of "é"
        {"Cafe", "Cafe\u0301 One", "Cafe Cafe\u0301 One"},                      // nor of a decomposed one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.make.value_or("(none)") + " / " + row.model.value_or("(none)"));
        ImageProperties properties;
        // A missing name leaves its key out of the dictionary altogether, so it is not tested as
        // an empty text.
        if (row.make) properties.tiff[std::string(Key::make)] = *row.make;
        if (row.model) properties.tiff[std::string(Key::model)] = *row.model;
        EXPECT_EQ(fromProperties(properties).camera, row.expected);
    }
}

// Catches a new image given other keys or values than the capture time, offset, position and model.
TEST(PhotoMetadataWrite, ImagePropertiesForNewImages) {
    EXPECT_TRUE(imageProperties(std::nullopt, std::nullopt, std::nullopt, std::nullopt).empty());

    // The inputs hold more than is written: the 0.75 seconds and the altitude of 40 have no
    // counterpart in the expected dictionaries. The single-digit month, day, hour, minute and
    // second check the zero padding.
    ImageProperties properties = imageProperties(at(2024, 3, 5, 9, 4, 3, 0.75), "-03:30",
                                                 point(-33.856784, 151.215297, 40), "Apple iPhone 15 Pro");
    ImageProperties expected;
    expected.exif = {{"DateTimeOriginal", std::string("2024:03:05 09:04:03")},
                     {"DateTimeDigitized", std::string("2024:03:05 09:04:03")},
                     {"OffsetTimeOriginal", std::string("-03:30")}};
    // Coordinates are written as sizes with a reference letter, so -33.856784 becomes 33.856784
    // with "S". This matches the reading side, which ignores the sign of the number.
    expected.gps = {{"Latitude", 33.856784},
                    {"LatitudeRef", std::string("S")},
                    {"Longitude", 151.215297},
                    {"LongitudeRef", std::string("E")}};
    // The full camera name goes into Model and no Make is written; otherwise reading could put a
    // maker in front of it again.
    expected.tiff = {{"Model", std::string("Apple iPhone 15 Pro")}};
    // Comparing the whole struct also catches a key that should not have been written.
    EXPECT_EQ(properties, expected);

    // Negative zero compares equal to zero, so a test for less than zero gives "E", while one that
    // looks at the sign bit would give "W".
    properties = imageProperties(std::nullopt, std::nullopt, point(0, -0.0), std::nullopt);
    EXPECT_EQ(properties.gps.at("LatitudeRef"), PropertyValue(std::string("N")));
    EXPECT_EQ(properties.gps.at("LongitudeRef"), PropertyValue(std::string("E")));
    EXPECT_TRUE(properties.exif.empty());
    EXPECT_TRUE(properties.tiff.empty());
}

// Catches written properties that read back different from what was given.
TEST(PhotoMetadataWrite, PropertiesReadBack) {
    const DateTime captured = at(1999, 12, 31, 23, 59, 58);
    const GPSPoint position{51.5007, -0.1246, 12};
    // The extra 0.9 seconds shows that writing cuts the fraction: 58.9 must come back as 58.
    // Rounding would give 59 and fail the first check.
    PhotoMeta meta = fromProperties(imageProperties(DateTime{captured.seconds + 0.9}, "+00:00", position,
                                                    "Canon EOS R5"));
    EXPECT_EQ(meta.captured, captured);
    EXPECT_EQ(meta.offset, "+00:00");
    // The longitude passes through 0.1246 with "W" and regains its sign. The altitude of 12 is not
    // written, so the point returns without one.
    EXPECT_EQ(meta.gps, (point(51.5007, -0.1246)));
    EXPECT_EQ(meta.camera, "Canon EOS R5");
}

}  // namespace
}  // namespace lumograph
