#include "lumograph/archive/originals_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/archive_test_support.h"
#include "lumograph/text/character_prefix.h"
#include "support/report_fixtures.h"

namespace lumograph::OriginalsArchive {
namespace {

using lumograph::testing::testID;
using lumograph::testing::testPhoto;
using lumograph::testing::testSection;

std::vector<std::string> pathsOf(const std::vector<Entry>& entries) {
    std::vector<std::string> paths;
    for (const Entry& e : entries) paths.push_back(e.path);
    return paths;
}

std::string repeated(std::string_view unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

// Sections Kitchen (IMG_1.JPG, the pair 2/3, scan.heic), an empty one, Bath/Room (b.png)
// and one with no name (c.jpeg).
Report sixPhotoReport() {
    Report report = Report::make({}, {testSection(1001, "Kitchen"), testSection(1002, "Empty"),
                                      testSection(1003, "Bath/Room"), testSection(1004, "")});
    report.photos = {testPhoto(1, 1001, "IMG_1.JPG"), testPhoto(2, 1001, "before.JPG"),
                     testPhoto(3, 1001, "after.jpeg"), testPhoto(4, 1001, "scan.heic"),
                     testPhoto(5, 1003, "b.png"),      testPhoto(6, 1004, "c.jpeg")};
    report.pairs = {{testID(2), testID(3)}};
    return report;
}

const std::vector<std::string> sixPhotoPaths = {
    "01 Kitchen/Kitchen 001.jpg",         "01 Kitchen/Kitchen 002 before.jpg", "01 Kitchen/Kitchen 002 after.jpeg",
    "01 Kitchen/Kitchen 003.heic",        "02 Bath-Room/Bath-Room 001.png",   "03 Section/Section 001.jpeg",
};

// Folder numbers skip empty sections, items are numbered per folder, a pair's photos get
// "before"/"after" with their own extensions, and an unnamed section is "Section".
TEST(OriginalsArchive, SixPhotoExampleEntries) {
    const std::vector<Entry> entries = OriginalsArchive::entries(sixPhotoReport());
    EXPECT_EQ(pathsOf(entries), sixPhotoPaths);
    ASSERT_EQ(entries.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(entries[static_cast<std::size_t>(i)].photo, testID(i + 1));
}

// The number width follows the count of the report's photo list, at least three digits.
TEST(OriginalsArchive, NumberWidthFollowsPhotoCount) {
    for (auto [count, first] : std::vector<std::pair<int, std::string>>{
             {12, "01 Kitchen/Kitchen 001.jpg"}, {999, "01 Kitchen/Kitchen 001.jpg"},
             {1000, "01 Kitchen/Kitchen 0001.jpg"}, {1001, "01 Kitchen/Kitchen 0001.jpg"}}) {
        Report report = Report::make({}, {testSection(1001, "Kitchen")});
        for (int i = 1; i <= count; ++i) report.photos.push_back(testPhoto(i, 1001, "p.jpg"));
        const std::vector<Entry> entries = OriginalsArchive::entries(report);
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(entries.front().path, first) << count;
    }
}

// The rarer naming rules: a photo in both roles of a pair gets "-2", a name without
// extension takes the stored copy's, an extension keeps only ASCII letters and digits,
// and photos outside listed sections get nothing.
TEST(OriginalsArchive, NamingEdgeCases) {
    Report report = Report::make({}, {testSection(1001, "Kitchen")});
    report.photos = {testPhoto(1, 1001, "IMG_0001"),
                     testPhoto(2, 1001, "twice.jpg"),
                     testPhoto(3, 1001, "odd.J\u202EP G*\u00E9"),
                     testPhoto(4, 1001, "photo.\u65E5\u672C"),
                     testPhoto(5, 1001, ".profile"),
                     testPhoto(6, 1999, "elsewhere.jpg")};
    report.photos[0].file = "copy-1.JPG";
    report.photos[3].file = "copy-4.png";
    report.photos[4].file = "copy-5";
    report.pairs = {{testID(2), testID(2)}};
    EXPECT_EQ(pathsOf(OriginalsArchive::entries(report)),
              (std::vector<std::string>{"01 Kitchen/Kitchen 001.jpg", "01 Kitchen/Kitchen 002 before.jpg",
                                        "01 Kitchen/Kitchen 002 before-2.jpg", "01 Kitchen/Kitchen 003.jpg",
                                        "01 Kitchen/Kitchen 004.png", "01 Kitchen/Kitchen 005"}));
}

// The file-name rules of safeName, including the characters that would split, hide or
// reverse a name, and counting in characters a user sees.
TEST(OriginalsArchive, SafeName) {
    const std::string seventyLetters = repeated("a", 70);
    const std::string decomposedE = "e\u0301";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Kitchen", "Kitchen"},
        {"  ..Site: North..  ", "Site- North"},
        {"...", "Section"},
        {"", "Section"},
        {".", "Section"},
        {"..", "Section"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
        {"Tab\there\nline\r\x7F", "Tab-here-line--"},
        {"x\u202Egpj.exe", "x-gpj.exe"},               // right-to-left override
        {"\u00A0\u3000Kitchen\u2003", "Kitchen"},       // blanks of other widths
        {"Caf\xC3", "Caf\uFFFD"},                       // a cut-off UTF-8 sequence
        {seventyLetters, repeated("a", 60)},
        {repeated("b", 59) + " tail", repeated("b", 59) + " "},  // the 60th character is a blank
        {repeated(decomposedE, 70), repeated(decomposedE, 60)},
        {repeated("\U0001F1E9\U0001F1EA", 61), repeated("\U0001F1E9\U0001F1EA", 60)},  // flags
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(safeName(input), expected) << input;
}

// Names of many bytes per character are cut between characters so that every path
// component fits in 255 bytes, for folders and files alike.
TEST(OriginalsArchive, ComponentsFitIn255Bytes) {
    const std::string heavy = "e" + repeated("\u0301", 10);  // one character, 21 bytes
    Report report = Report::make({}, {testSection(1001, repeated(heavy, 60))});
    report.photos = {testPhoto(1, 1001, "x." + repeated("a", 300))};
    report.photos.push_back(testPhoto(2, 1001, "y.jpg"));
    const std::vector<Entry> entries = OriginalsArchive::entries(report);
    ASSERT_EQ(entries.size(), 2u);
    // "01 " + 12 characters = 255 bytes; " 002.jpg" leaves room for 11.
    const std::string folder = "01 " + repeated(heavy, 12);
    EXPECT_EQ(entries[1].path, folder + "/" + repeated(heavy, 11) + " 002.jpg");
    // An extension that alone would fill the name is cut so the number still fits.
    EXPECT_EQ(entries[0].path, folder + "/ 001." + repeated("a", 250));
    for (const Entry& e : entries) {
        const std::size_t slash = e.path.find('/');
        EXPECT_LE(slash, 255u);
        EXPECT_LE(e.path.size() - slash - 1, 255u);
    }
}

// A report with a section, a pair and several folders, written with the photos' files:
// the readers list exactly the entry paths, and photos without a file are left out of
// both the archive and the progress count.
TEST(OriginalsArchive, WritesSixPhotoExampleCheckedByReaders) {
    testing::TestTimeZone zone;
    testing::TemporaryDirectory dir;
    const Report report = sixPhotoReport();
    std::unordered_map<Uuid, std::filesystem::path> files;
    for (int i = 1; i <= 6; ++i) {
        const auto path = dir / ("photo-" + std::to_string(i));
        testing::writeFile(path, "photo " + std::to_string(i));
        files[testID(i)] = path;
    }
    const auto zip = dir / "originals.zip";
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    ASSERT_EQ(write(report, files, zip, [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); }),
              std::nullopt);
    testing::expectReadersAccept(zip, sixPhotoPaths);
    // One report a member, then the whole once the file is in place.
    EXPECT_EQ(calls.size(), 7u);
    const std::int64_t allSix = calls.back().second;

    files.erase(testID(4));
    calls.clear();
    ASSERT_EQ(write(report, files, zip, [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); }),
              std::nullopt);
    std::vector<std::string> withoutFour = sixPhotoPaths;
    withoutFour.erase(withoutFour.begin() + 3);
    testing::expectReadersAccept(zip, withoutFour);
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.back().first, calls.back().second);
    EXPECT_LT(calls.back().second, allSix);

    // No photo has a file: a valid archive without members.
    ASSERT_EQ(write(report, {}, zip), std::nullopt);
    EXPECT_EQ(std::filesystem::file_size(zip), 22u);
}

// A failing member deletes the whole archive, and an earlier archive stays as it was.
TEST(OriginalsArchive, FailedWriteKeepsEarlierArchive) {
    testing::TemporaryDirectory dir;
    const Report report = sixPhotoReport();
    std::unordered_map<Uuid, std::filesystem::path> files;
    for (int i = 1; i <= 6; ++i) files[testID(i)] = dir / ("photo-" + std::to_string(i));
    testing::writeFile(files[testID(1)], "one");
    const auto zip = dir / "originals.zip";
    testing::writeFile(zip, "an older archive");
    const auto failure = write(report, files, zip);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "“photo-2” couldn’t be read.");
    EXPECT_EQ(testing::readText(zip), "an older archive");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"originals.zip", "photo-1"}));
}

}  // namespace
}  // namespace lumograph::OriginalsArchive
