/*
 * Fixes the tables behind the report settings, the defaults of a new ReportSettings and the text
 * forms of a GPS position. The raw values are checked in both directions, from stored value to
 * case and back, with unknown values giving an empty result instead of a nearby case.
 */
#include "lumograph/model/report_settings.h"

#include <gtest/gtest.h>
#include <clocale>

#include "lumograph/model/gps_point.h"

namespace lumograph {
namespace {

TEST(Settings, EnumerationTables) {
    EXPECT_EQ(allCases<PerPage>().size(), 4u);
    EXPECT_EQ(label(PerPage::one), "1 per page");
    EXPECT_EQ(label(PerPage::six), "6 per page");
    for (std::int64_t raw : {0, 3, 5, -4, 8}) EXPECT_FALSE(enumFromRaw<PerPage>(raw)) << raw;
    EXPECT_EQ(enumFromRaw<PerPage>(std::int64_t{6}), PerPage::six);

    EXPECT_EQ(enumFromRaw<Paper>(std::string_view("a4")), Paper::a4);
    // Raw texts are matched with case, so "A4" is refused although "a4" is known.
    EXPECT_FALSE(enumFromRaw<Paper>(std::string_view("A4")));
    // Sizes are in points, 72 to the inch: letter is 8.5 x 72 = 612 by 11 x 72 = 792.
    EXPECT_EQ(paperSize(Paper::a4), (Size{595.28, 841.89}));
    EXPECT_EQ(paperSize(Paper::letter), (Size{612, 792}));
    EXPECT_EQ(label(Paper::letter), "US Letter");

    EXPECT_EQ(example(DateStyle::numeric), "10/14/2026");
    EXPECT_EQ(allCases<DateStyle>()[2], DateStyle::iso);

    EXPECT_EQ(dpi(ImageQuality::compact), 150);
    // Full quality has no dpi limit, so callers must handle the empty value.
    EXPECT_EQ(dpi(ImageQuality::full), std::nullopt);
    EXPECT_DOUBLE_EQ(jpegQuality(ImageQuality::high), 0.88);
    EXPECT_EQ(label(ImageQuality::standard), "Standard (200 dpi)");
    EXPECT_EQ(rawValue(allCases<ImageQuality>()[3]), "full");
}

TEST(Settings, Defaults) {
    // Taken before the settings are built, which shows that the default date is the time of
    // construction.
    double before = DateTime::now().seconds;
    ReportSettings s;
    EXPECT_GE(s.reportDate.seconds, before);
    EXPECT_EQ(s.title, "Photo Report");
    EXPECT_EQ(s.perPage, PerPage::four);
    EXPECT_EQ(s.captionTemplate, "{date} {time} \u00B7 {location}");
    // Counts bytes, not characters: the middle dot takes two in UTF-8, so 26 characters make 27.
    EXPECT_EQ(s.captionTemplate.size(), 27u);
    EXPECT_TRUE(s.includeCover && s.coverShowsPhoto && s.includeIndex && s.sectionBreaks && s.showHeader &&
                s.showFooter && s.numberPhotos && s.showNotes);
    EXPECT_FALSE(s.landscape || s.lookUpAddresses || s.clock24);
    EXPECT_EQ(s.quality, ImageQuality::standard);
}

// Position texts keep "." and their signs on any locale, including the C library's.
TEST(GPSPoint, TextForms) {
    struct Case {
        double latitude, longitude;
        const char* key;
        const char* display;
    };
    // German writes a decimal comma, so formatting that followed the C locale would print 48,8584
    // here.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // The key rounds to four decimals and keeps the minus even on -0.0000; the display text has
    // five decimals and turns the sign into a letter, with zero counted as N or E.
    for (const Case& c : std::vector<Case>{
             {48.858370, 2.294481, "48.8584,2.2945", "48.85837° N, 2.29448° E"},
             {-33.856784, 151.215297, "-33.8568,151.2153", "33.85678° S, 151.21530° E"},
             {-0.00004, -180, "-0.0000,-180.0000", "0.00004° S, 180.00000° W"},
             {0.00004, 0, "0.0000,0.0000", "0.00004° N, 0.00000° E"},
             {0, 10, "0.0000,10.0000", "0.00000° N, 10.00000° E"},
         }) {
        GPSPoint p{c.latitude, c.longitude, std::nullopt};
        EXPECT_EQ(p.cacheKey(), c.key);
        EXPECT_EQ(p.displayString(), c.display);
    }
    // The locale belongs to the whole process, so it is set back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace lumograph
