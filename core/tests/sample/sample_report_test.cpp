#include "lumograph/sample/sample_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "lumograph/metadata/photo_metadata.h"
#include "support/report_fixtures.h"
#include "support/test_images.h"

namespace lumograph {
namespace {

using SampleScenes::Kind;
using testing::TemporaryDirectory;
using testing::testID;
using testing::testPhoto;
using testing::testSection;

DateTime at(int year, int month, int day, int hour, int minute, int second) {
    return *PhotoMetadata::date(year, month, day, hour, minute, second);
}

// What each sample photo must be, by original name, in report order.
struct Expected {
    const char* name;
    const char* section;
    const char* captured;  // as EXIF writes it
    const char* caption;

    DateTime capturedDate() const { return *PhotoMetadata::parseExifDate(captured); }
};

const std::vector<Expected>& expectedOrder() {
    static const std::vector<Expected> rows = {
        {"IMG_2041", "Exterior", "2026:10:12 09:05:00", "Front of the house"},
        {"IMG_2050", "Exterior", "2026:10:12 09:37:03", "Back of the house"},
        {"IMG_2051", "Exterior", "2026:09:12 09:06:10", "Back lawn"},
        {"IMG_2052", "Exterior", "2026:10:12 09:39:17", ""},
        {"IMG_2053", "Exterior", "2026:09:28 09:06:24", "Deck boards replaced"},
        {"IMG_2054", "Exterior", "2026:10:12 09:42:31", ""},
        {"IMG_2042", "Entry", "2026:10:12 09:09:07", "Front door and entry"},
        {"IMG_2043", "Living room", "2026:10:12 09:12:14", "Living room from the entry"},
        {"IMG_2044", "Living room", "2026:10:12 09:14:21", "Ceiling mark near the window"},
        {"IMG_2045", "Kitchen", "2026:10:12 09:18:28", "Kitchen overview"},
        {"IMG_2046", "Kitchen", "2026:10:12 09:20:35", ""},
        {"IMG_2047", "Bathroom", "2026:10:12 09:24:42", "Bathroom"},
        {"IMG_2048", "Bedroom 1", "2026:10:12 09:29:49", "Bedroom 1"},
        {"IMG_2049", "Bedroom 1", "2026:10:12 09:30:56", ""},
    };
    return rows;
}

// The shot row of a sample photo, from its original name.
int rowOf(const ReportPhoto& photo) { return std::stoi(photo.originalName.substr(4, 4)) - 2041; }

const ReportPhoto* photoNamed(const Report& report, std::string_view stem) {
    for (const ReportPhoto& p : report.photos) {
        if (p.originalName.starts_with(stem)) return &p;
    }
    return nullptr;
}

std::string sectionName(const Report& report, const ReportPhoto& photo) {
    const ReportSection* section = report.section(photo.sectionID);
    return section ? section->name : "?";
}

// The constant tables: shot kinds, sections and minutes, the section order and the base
// date (every capture time and file number derives from them).
TEST(SampleReport, Tables) {
    const auto& shots = SampleReport::shots();
    const std::vector<std::pair<Kind, std::int64_t>> kindsAndMinutes = {
        {Kind::frontYard, 0},       {Kind::entry, 4},      {Kind::livingRoom, 7},      {Kind::ceilingMark, 9},
        {Kind::kitchen, 13},        {Kind::kitchen, 15},   {Kind::bathroom, 19},       {Kind::bedroom, 24},
        {Kind::bedroom, 25},        {Kind::backyard, 31},  {Kind::lawnBefore, -43200}, {Kind::lawnAfter, 33},
        {Kind::deckBefore, -20160}, {Kind::deckAfter, 36},
    };
    ASSERT_EQ(shots.size(), kindsAndMinutes.size());
    for (std::size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].kind, kindsAndMinutes[i].first) << i;
        EXPECT_EQ(shots[i].minutes, kindsAndMinutes[i].second) << i;
    }
    EXPECT_EQ(shots[1].note, "Door closes and latches. Small scuff inside the door, lower left.");
    EXPECT_EQ(shots[3].note, "Brown mark about 8 in across. Dry to the touch.");
    EXPECT_EQ(shots[12].note, "Three boards and the railing replaced, then stained.");
    EXPECT_EQ(std::vector<std::string_view>(SampleReport::sectionNames().begin(), SampleReport::sectionNames().end()),
              (std::vector<std::string_view>{"Exterior", "Entry", "Living room", "Kitchen", "Bathroom", "Bedroom 1"}));
    EXPECT_EQ(SampleReport::baseDate(), at(2026, 10, 12, 9, 5, 0));
    EXPECT_EQ(SampleReport::address, "12 Sample Lane, Anytown");
}

// The whole sample as the application gets it: sections, report order, captions, pairs,
// cover, settings and company; every photo's file written under its id, in its folder
// (made on the way), with the capture time, offset, position and camera read back, as
// our reader and exiftool both see them, at the truncated pixel size.
TEST(SampleReport, MakesTheWholeSample) {
    TemporaryDirectory dir;
    const std::filesystem::path folder = dir / "Report/Originals";
    const SampleReport::Sample sample = SampleReport::make(folder, PhotoImages::ImageType::jpeg, 160.9, 120.5);
    const Report& report = sample.report;

    std::vector<std::string> sectionNames;
    for (const ReportSection& s : report.sections) sectionNames.push_back(s.name);
    EXPECT_EQ(sectionNames,
              (std::vector<std::string>{"Exterior", "Entry", "Living room", "Kitchen", "Bathroom", "Bedroom 1"}));

    ASSERT_EQ(report.photos.size(), 14u);
    EXPECT_EQ(sample.files.size(), 14u);
    EXPECT_EQ(report.orderedPhotos(), report.photos);
    for (std::size_t k = 0; k < report.photos.size(); ++k) {
        const ReportPhoto& photo = report.photos[k];
        const Expected& expected = expectedOrder()[k];
        const int i = rowOf(photo);
        SCOPED_TRACE(photo.originalName);
        EXPECT_EQ(photo.originalName, std::string(expected.name) + ".JPG");
        EXPECT_EQ(sectionName(report, photo), expected.section);
        EXPECT_EQ(photo.caption, expected.caption);
        EXPECT_EQ(photo.note, SampleReport::shots()[static_cast<std::size_t>(i)].note);
        EXPECT_EQ(photo.file, photo.id.toString() + ".jpg");
        EXPECT_EQ(photo.address, "12 Sample Lane, Anytown");
        EXPECT_FALSE(photo.stampOverride);
        EXPECT_EQ(photo.quarterTurns, 0);

        EXPECT_EQ(photo.meta.captured, expected.capturedDate());
        EXPECT_EQ(photo.meta.offset, "-05:00");
        EXPECT_EQ(photo.meta.camera, "Sample Phone");
        EXPECT_EQ(photo.meta.pixelWidth, 160);
        EXPECT_EQ(photo.meta.pixelHeight, 120);
        const double latitude = 45 + (i % 5) * 0.00002;
        const double longitude = -90 - (i % 3) * 0.00002;
        ASSERT_TRUE(photo.meta.gps);
        EXPECT_NEAR(photo.meta.gps->latitude, latitude, 1e-9);
        EXPECT_NEAR(photo.meta.gps->longitude, longitude, 1e-9);
        EXPECT_FALSE(photo.meta.gps->altitude);

        ASSERT_EQ(sample.files.count(photo.id), 1u);
        const std::filesystem::path file = sample.files.at(photo.id);
        EXPECT_EQ(file, folder / photo.file);
        const nlohmann::json tags = testing::exiftoolTags(file);
        ASSERT_TRUE(tags.is_object());
        EXPECT_EQ(tags.value("File:FileType", ""), "JPEG");
        EXPECT_EQ(tags.value("File:ImageWidth", 0), 160);
        EXPECT_EQ(tags.value("File:ImageHeight", 0), 120);
        EXPECT_EQ(tags.value("ExifIFD:DateTimeOriginal", ""), expected.captured);
        EXPECT_EQ(tags.value("ExifIFD:OffsetTimeOriginal", ""), "-05:00");
        EXPECT_EQ(tags.value("IFD0:Model", ""), "Sample Phone");
        EXPECT_NEAR(tags.value("Composite:GPSLatitude", 0.0), latitude, 1e-7);
        EXPECT_NEAR(tags.value("Composite:GPSLongitude", 0.0), longitude, 1e-7);
    }

    ASSERT_EQ(report.pairs.size(), 2u);
    EXPECT_EQ(report.pairs[0].before, photoNamed(report, "IMG_2051")->id);
    EXPECT_EQ(report.pairs[0].after, photoNamed(report, "IMG_2052")->id);
    EXPECT_EQ(report.pairs[1].before, photoNamed(report, "IMG_2053")->id);
    EXPECT_EQ(report.pairs[1].after, photoNamed(report, "IMG_2054")->id);

    const ReportSettings& settings = report.settings;
    EXPECT_EQ(settings.coverPhoto, photoNamed(report, "IMG_2041")->id);
    EXPECT_EQ(settings.title, "Move-Out Walkthrough");
    EXPECT_EQ(settings.client, "Lakeside Rentals (sample)");
    EXPECT_EQ(settings.siteAddress, "12 Sample Lane, Anytown");
    EXPECT_EQ(settings.reportDate, at(2026, 10, 12, 12, 0, 0));
    EXPECT_EQ(settings.preparedBy, "Pat Sample");
    EXPECT_EQ(settings.perPage, PerPage::four);
    EXPECT_EQ(settings.footerText, "Photos taken Oct 12, 2026 during the move-out walkthrough");
    EXPECT_FALSE(settings.lookUpAddresses);
    ReportSettings defaults;
    defaults.title = settings.title;
    defaults.client = settings.client;
    defaults.siteAddress = settings.siteAddress;
    defaults.reportDate = settings.reportDate;
    defaults.preparedBy = settings.preparedBy;
    defaults.footerText = settings.footerText;
    defaults.coverPhoto = settings.coverPhoto;
    EXPECT_EQ(settings, defaults) << "every other setting keeps its default";

    EXPECT_EQ(sample.company.name, "Northfield Property Care");
    EXPECT_TRUE(sample.company.details.starts_with("(555) 010-0142\n"));
    EXPECT_NE(sample.company.details.find(".example"), std::string::npos);
    EXPECT_FALSE(sample.company.logoFile);

    // Exactly the 14 photo files, nothing left beside them.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 14u);
}

// A folder that cannot be made (its parent is a file): nothing is written and no photo
// points at a file that does not exist; the sections, settings and company still come.
TEST(SampleReport, UnwritableFolderGivesNoPhotos) {
    TemporaryDirectory dir;
    testing::writeFile(dir / "taken", {'x'});
    const SampleReport::Sample sample =
        SampleReport::make(dir / "taken/Originals", PhotoImages::ImageType::jpeg, 64, 48);
    EXPECT_EQ(sample.report.sections.size(), 6u);
    EXPECT_TRUE(sample.report.photos.empty());
    EXPECT_TRUE(sample.report.pairs.empty());
    EXPECT_TRUE(sample.files.empty());
    EXPECT_FALSE(sample.report.settings.coverPhoto);
    EXPECT_EQ(sample.report.settings.title, "Move-Out Walkthrough");
    EXPECT_EQ(sample.company.name, "Northfield Property Care");

    // A size that draws no picture leaves every photo out the same way.
    const SampleReport::Sample undrawn = SampleReport::make(dir / "empty", PhotoImages::ImageType::jpeg, 0, 48);
    EXPECT_TRUE(undrawn.report.photos.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "empty"));
}

// HEIC where the machine can encode it: ".heic" files, original names ending in HEIC, and
// the same metadata read back from the EXIF block inside them.
TEST(SampleReport, HeicFiles) {
    if (!testing::heicEncodingAllowed() || !PhotoImages::canEncode(PhotoImages::ImageType::heic)) {
        GTEST_SKIP() << "no HEIC encoding here";
    }
    TemporaryDirectory dir;
    const SampleReport::Sample sample = SampleReport::make(dir.path(), PhotoImages::ImageType::heic, 160, 120);
    ASSERT_EQ(sample.report.photos.size(), 14u);
    for (const ReportPhoto& photo : sample.report.photos) {
        SCOPED_TRACE(photo.originalName);
        EXPECT_EQ(photo.file, photo.id.toString() + ".heic");
        EXPECT_TRUE(photo.originalName.ends_with(".HEIC"));
        const Expected& expected =
            *std::find_if(expectedOrder().begin(), expectedOrder().end(),
                          [&](const Expected& e) { return photo.originalName.starts_with(e.name); });
        EXPECT_EQ(photo.meta.captured, expected.capturedDate());
        EXPECT_EQ(photo.meta.offset, "-05:00");
        EXPECT_EQ(photo.meta.camera, "Sample Phone");
        EXPECT_EQ(photo.meta.pixelWidth, 160);
        EXPECT_EQ(photo.meta.pixelHeight, 120);
        EXPECT_TRUE(photo.meta.gps);
    }
    const ReportPhoto& first = sample.report.photos.front();
    const nlohmann::json tags = testing::exiftoolTags(sample.files.at(first.id));
    EXPECT_EQ(tags.value("File:FileType", ""), "HEIC");
    EXPECT_EQ(tags.value("ExifIFD:DateTimeOriginal", ""), "2026:10:12 09:05:00");
    EXPECT_NEAR(tags.value("Composite:GPSLongitude", 0.0), -90.0, 1e-7);
}

// Only HEIC changes the file type: any other request writes JPEG files named ".jpg", so a
// file's name never disagrees with its content.
TEST(SampleReport, OtherTypesWriteJpeg) {
    TemporaryDirectory dir;
    const SampleReport::Sample sample = SampleReport::make(dir.path(), PhotoImages::ImageType::png, 32, 24);
    ASSERT_EQ(sample.report.photos.size(), 14u);
    const ReportPhoto& photo = sample.report.photos.front();
    EXPECT_EQ(photo.originalName, "IMG_2041.JPG");
    EXPECT_EQ(photo.file, photo.id.toString() + ".jpg");
    EXPECT_EQ(testing::exiftoolTags(sample.files.at(photo.id)).value("File:FileType", ""), "JPEG");
}

// Finding the photo of a shot goes by the photo's name, whatever the list's order, and a
// photo that was never made shifts no other photo onto the wrong shot.
TEST(SampleReport, PhotoIDFindsTheShotsPhoto) {
    std::vector<ReportPhoto> photos;
    for (int i = 0; i < 14; ++i) {
        photos.push_back(testPhoto(i + 1, 1001, "IMG_" + std::to_string(2041 + i) + (i % 2 ? ".JPG" : ".HEIC")));
    }
    std::shuffle(photos.begin(), photos.end(), std::mt19937(7));
    auto nameOf = [&](Kind kind) -> std::string {
        std::optional<Uuid> id = SampleReport::photoID(kind, photos);
        if (!id) return "none";
        for (const ReportPhoto& p : photos) {
            if (p.id == *id) return p.originalName.substr(0, 8);
        }
        return "stranger";
    };
    const std::vector<std::pair<Kind, std::string>> table = {
        {Kind::frontYard, "IMG_2041"},  {Kind::ceilingMark, "IMG_2044"}, {Kind::kitchen, "IMG_2045"},
        {Kind::bedroom, "IMG_2048"},    {Kind::lawnBefore, "IMG_2051"},  {Kind::lawnAfter, "IMG_2052"},
        {Kind::deckBefore, "IMG_2053"}, {Kind::deckAfter, "IMG_2054"},
    };
    for (const auto& [kind, name] : table) EXPECT_EQ(nameOf(kind), name) << SampleScenes::rawValue(kind);

    // Without the ceiling mark's photo, the kitchen is still the kitchen.
    std::erase_if(photos, [](const ReportPhoto& p) { return p.originalName.starts_with("IMG_2044"); });
    EXPECT_EQ(nameOf(Kind::ceilingMark), "none");
    EXPECT_EQ(nameOf(Kind::kitchen), "IMG_2045");
    EXPECT_EQ(nameOf(Kind::deckAfter), "IMG_2054");
    EXPECT_FALSE(SampleReport::photoID(Kind::frontYard, {testPhoto(1, 1001, "beach.jpg")}));
    EXPECT_FALSE(SampleReport::photoID(Kind::frontYard, {}));
}

// The sample's order: by section in the table's order (not the report's section list),
// then by original name; photos of unknown sections go last.
TEST(SampleReport, SectionOrder) {
    const std::vector<ReportSection> sections = {testSection(1001, "Kitchen"), testSection(1002, "Exterior"),
                                                 testSection(1003, "Entry"), testSection(1004, "Garage")};
    std::vector<ReportPhoto> photos = {
        testPhoto(1, 1001, "IMG_2046.JPG"), testPhoto(2, 1004, "IMG_2000.JPG"), testPhoto(3, 1002, "IMG_2050.JPG"),
        testPhoto(4, 1001, "IMG_2045.JPG"), testPhoto(5, 1099, "IMG_2001.JPG"), testPhoto(6, 1003, "IMG_2042.JPG"),
        testPhoto(7, 1002, "IMG_2041.JPG"),
    };
    std::stable_sort(photos.begin(), photos.end(), [&](const ReportPhoto& a, const ReportPhoto& b) {
        return SampleReport::sectionOrderLess(a, b, sections);
    });
    EXPECT_EQ(testing::idsOf(photos),
              (std::vector<Uuid>{testID(7), testID(3), testID(6), testID(4), testID(1), testID(2), testID(5)}));
}

}  // namespace
}  // namespace lumograph
