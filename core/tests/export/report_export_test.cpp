#include "lumograph/export/report_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <regex>
#include <stop_token>
#include <thread>

#include "lumograph/image/decode_budget.h"
#include "lumograph/layout/paginator.h"
#include "support/photo_fixtures.h"
#include "support/report_fixtures.h"
#include "support/sync_faults.h"
#include "support/test_images.h"

namespace lumograph {
namespace {

using testing::PhotoFixture;
using testing::runProgram;
using testing::TemporaryDirectory;
using testing::testID;
using testing::testPhoto;
using testing::testSection;
using testing::writePhoto;

struct Fixture {
    TemporaryDirectory dir;
    ReportExport job;
};

// A report of mixed photos: upright, turned and upside-down JPEGs, a PNG, a HEIC, a photo
// whose file is missing and one with no file at all. Photos 1..7, one page each.
std::unique_ptr<Fixture> mixedReport() {
    auto f = std::make_unique<Fixture>();
    struct Entry {
        int id;
        const char* name;
        PhotoFixture fixture;
        PixelSize shown;
    };
    const std::vector<Entry> entries = {
        {1, "upright.jpg", {400, 300, ".jpg", 0, false}, {400, 300}},
        {2, "turned.jpg", {400, 300, ".jpg", 6, false}, {300, 400}},
        {3, "upside-down.jpg", {400, 300, ".jpg", 3, false}, {400, 300}},
        {4, "picture.png", {300, 300, ".png", 0, false}, {300, 300}},
    };
    Report report{{}, {testSection(1001, "Rooms")}, {}, {}};
    report.settings.perPage = PerPage::one;
    report.settings.title = "";
    report.settings.preparedBy = "";
    for (const Entry& e : entries) {
        EXPECT_TRUE(writePhoto(f->dir / e.name, e.fixture));
        ReportPhoto p = testPhoto(e.id, 1001, e.name);
        p.meta.pixelWidth = e.shown.width;
        p.meta.pixelHeight = e.shown.height;
        report.photos.push_back(p);
        f->job.files[p.id] = f->dir / e.name;
    }
    testing::writeFile(f->dir / "grey.heic", testing::heicFixture());
    ReportPhoto heic = testPhoto(5, 1001, "grey.heic");
    heic.meta = {};  // a report file without metadata: the size comes from the file
    report.photos.push_back(heic);
    f->job.files[heic.id] = f->dir / "grey.heic";
    report.photos.push_back(testPhoto(6, 1001, "gone.jpg"));
    f->job.files[testID(6)] = f->dir / "gone.jpg";
    report.photos.push_back(testPhoto(7, 1001, "nofile.jpg"));

    f->job.report = report;
    f->job.company = {"ACME Inspections", "", std::nullopt};
    f->job.quality = ImageQuality::standard;
    f->job.timeZone = "UTC";
    return f;
}

std::string pdfInfo(const std::filesystem::path& pdf) { return runProgram({"pdfinfo", pdf.string()}).value_or(""); }

// The rows of `pdfimages -list`: page, width, height and encoding of each image.
struct ListedImage {
    int page, width, height;
    std::string encoding;
};
std::vector<ListedImage> listImages(const std::filesystem::path& pdf) {
    std::vector<ListedImage> images;
    std::istringstream lines(runProgram({"pdfimages", "-list", pdf.string()}).value_or(""));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ListedImage image;
        std::string num, type, color, comp, bpc;
        fields >> image.page >> num >> type >> image.width >> image.height >> color >> comp >> bpc >> image.encoding;
        images.push_back(image);
    }
    return images;
}

// One page rendered by poppler at `dpi`, as rows of RGB pixels.
struct Rendered {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<int, 3> at(double fx, double fy) const {  // fractions from the top left
        const int x = std::clamp(static_cast<int>(fx * width), 0, width - 1);
        const int y = std::clamp(static_cast<int>(fy * height), 0, height - 1);
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};
Rendered renderPage(const std::filesystem::path& pdf, int page, int dpi) {
    Rendered r;
    std::string ppm = runProgram({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                  std::to_string(page), pdf.string()})
                          .value_or("");
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> r.width >> r.height >> maxValue;
    in.get();
    r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
    in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()));
    return r;
}

// The PDF of a mixed report is valid, carries its document information, embeds every
// photo as the JPEG we made, shows placeholders for missing files, and reports every page
// (and more while photos load), rising to the whole.
TEST(ReportExport, MixedReport) {
    auto f = mixedReport();
    const std::filesystem::path pdf = f->dir / "report.pdf";
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    std::vector<Uuid> notDrawn;
    ASSERT_TRUE(f->job.write(
        pdf, [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); }, &notDrawn));
    // The photo whose file is gone and the one without a file: said so, not only drawn empty.
    EXPECT_EQ(notDrawn, (std::vector<Uuid>{testID(6), testID(7)}));

    const ReportLayout layout = Paginator::layout(f->job.report);
    const auto pages = static_cast<std::int64_t>(layout.pages.size());
    ASSERT_EQ(pages, 1 + 1 + 7);
    ASSERT_GE(calls.size(), static_cast<std::size_t>(pages));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, calls.back().second);
        EXPECT_GT(calls[i].first, i == 0 ? 0 : calls[i - 1].first) << "report " << i + 1;
    }
    EXPECT_EQ(calls.back().first, calls.back().second);

    EXPECT_TRUE(runProgram({"qpdf", "--check", pdf.string()}));
    const std::string info = pdfInfo(pdf);
    EXPECT_NE(info.find("Title:           Photo Report\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          ACME Inspections\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Lumograph\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           9\n"), std::string::npos) << info;

    // Cover (1), index thumbnails (5), photo pages (5): every one a DCT stream.
    std::vector<ListedImage> images = listImages(pdf);
    EXPECT_EQ(images.size(), 11u);
    for (const ListedImage& image : images) EXPECT_EQ(image.encoding, "jpeg") << "page " << image.page;
    // The HEIC without recorded size goes in at its own 40 x 30, not at 16 pixels.
    EXPECT_TRUE(std::any_of(images.begin(), images.end(),
                            [](const ListedImage& i) { return i.page == 7 && i.width == 40 && i.height == 30; }));

    // Page 4 shows the orientation-6 photo: its red corner at the top right of the picture.
    Rendered turned = renderPage(pdf, 4, 36);
    Rect rect = Paginator::imageRects(layout.pages[3].slots[0].item, f->job.report,
                                      layout.pages[3].slots[0].imageBox)[0].second;
    auto pixel = [&](double fx, double fy) {
        return turned.at((rect.minX() + fx * rect.width) / 612.0, 1 - (rect.minY() + fy * rect.height) / 792.0);
    };
    EXPECT_GT(pixel(0.75, 0.75)[0], 200);
    EXPECT_LT(pixel(0.25, 0.75)[0], 60);

    // Page 8, the missing file: the placeholder grey.
    Rendered missing = renderPage(pdf, 8, 36);
    const Rect box = layout.pages[7].slots[0].imageBox;
    auto grey = missing.at(box.midX() / 612.0, 1 - box.midY() / 792.0);
    EXPECT_NEAR(grey[0], 235, 3);
}

std::string withoutDates(std::string bytes) {
    static const std::regex date(R"(/CreationDate \(D:[^)]*\))");
    return std::regex_replace(bytes, date, "");
}

// Loading photos on a pool of threads gives the same file as loading them on the drawing thread.
TEST(ReportExport, ParallelOutputEqualsSerial) {
    auto f = mixedReport();
    f->job.report.settings.perPage = PerPage::two;
    f->job.threads = 1;
    ASSERT_TRUE(f->job.write(f->dir / "serial.pdf"));
    f->job.threads = 4;
    ASSERT_TRUE(f->job.write(f->dir / "parallel.pdf"));
    const auto serial = testing::readFile(f->dir / "serial.pdf");
    const auto parallel = testing::readFile(f->dir / "parallel.pdf");
    EXPECT_EQ(withoutDates(std::string(serial.begin(), serial.end())),
              withoutDates(std::string(parallel.begin(), parallel.end())));
}

// The same at other layouts and qualities (without the slow HEIC photo): photos drawn on
// the cover, in the index and on pages come out the same from one thread and from several.
TEST(ReportExport, ParallelOutputEqualsSerialAcrossLayouts) {
    struct Case {
        PerPage perPage;
        ImageQuality quality;
    };
    for (const Case& c : std::vector<Case>{{PerPage::one, ImageQuality::high}, {PerPage::four, ImageQuality::standard}}) {
        auto f = mixedReport();
        std::erase_if(f->job.report.photos, [](const ReportPhoto& p) { return p.id == testID(5); });
        f->job.report.settings.perPage = c.perPage;
        f->job.quality = c.quality;
        f->job.threads = 1;
        ASSERT_TRUE(f->job.write(f->dir / "serial.pdf"));
        f->job.threads = 3;
        ASSERT_TRUE(f->job.write(f->dir / "parallel.pdf"));
        const auto serial = testing::readFile(f->dir / "serial.pdf");
        const auto parallel = testing::readFile(f->dir / "parallel.pdf");
        EXPECT_EQ(withoutDates(std::string(serial.begin(), serial.end())),
                  withoutDates(std::string(parallel.begin(), parallel.end())))
            << static_cast<int>(c.perPage);
        for (const ListedImage& image : listImages(f->dir / "parallel.pdf")) {
            EXPECT_EQ(image.encoding, "jpeg") << "page " << image.page;
        }
    }
}

// A write that fails leaves no file behind and the previous file untouched.
TEST(ReportExport, FailureLeavesNothingBehind) {
    auto f = mixedReport();
    EXPECT_FALSE(f->job.write(f->dir / "no-such-folder" / "report.pdf"));
    EXPECT_FALSE(std::filesystem::exists(f->dir / "no-such-folder"));

    const std::filesystem::path pdf = f->dir / "report.pdf";
    testing::writeFile(pdf, {'o', 'l', 'd'});
    const auto countFiles = [&] {
        return std::distance(std::filesystem::directory_iterator(f->dir.path()), std::filesystem::directory_iterator());
    };
    const auto before = countFiles();
    // The disk "fills" after 20 KB: writes beyond it fail with EFBIG.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 20000;
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = f->job.write(pdf);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(testing::readFile(pdf), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(countFiles(), before) << "no partial file is left beside it";

    ASSERT_TRUE(f->job.write(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 3u) << "a later success replaces the old file";
}

// A stop requested part-way (here after the second page) ends the write before the next
// page, as a failure with no reason to tell: the earlier file stays byte for byte and no
// partial file is left. A stop requested before the write starts writes nothing at all.
TEST(ReportExport, AStopEndsTheWriteAndLeavesTheEarlierFile) {
    auto f = mixedReport();
    const std::filesystem::path pdf = f->dir / "report.pdf";
    testing::writeFile(pdf, {'o', 'l', 'd'});
    const auto before = f->dir.names();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        f->job.threads = threads;
        std::stop_source stop;
        int pages = 0;
        std::error_code failure;
        const bool written = f->job.write(
            pdf,
            [&](std::int64_t, std::int64_t) {
                if (++pages == 2) stop.request_stop();
            },
            nullptr, &failure, stop.get_token());
        EXPECT_FALSE(written);
        EXPECT_EQ(pages, 2);
        EXPECT_FALSE(failure);
        EXPECT_EQ(testing::readFile(pdf), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(f->dir.names(), before);

        pages = 0;
        EXPECT_FALSE(f->job.write(pdf, [&](std::int64_t, std::int64_t) { ++pages; }, nullptr, nullptr, stop.get_token()));
        EXPECT_EQ(pages, 0);
        EXPECT_EQ(f->dir.names(), before);
    }
}

// The end of a PDF as the disk tells it: a stop asked while the finished file is flushed
// still stops the write, leaving the earlier file and no partial one; a failed sync of the
// folder after the move leaves the PDF in place, written, with the system's reason for not
// confirming it.
TEST(ReportExport, TheEndOfAWriteAsTheDiskTellsIt) {
    auto f = mixedReport();
    const std::filesystem::path pdf = f->dir / "report.pdf";
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "a stop while it is flushed" : "a failed folder sync after the move");
        testing::writeFile(pdf, old);
        const auto before = f->dir.names();
        std::stop_source stop;
        std::error_code failure;
        std::error_code unconfirmed;
        bool written = false;
        {
            testing::SyncFaults faults;
            if (stopped) {
                faults.beforeSync([&stop](const std::filesystem::path& synced) {
                    if (synced.filename().string().starts_with(".report.pdf.")) stop.request_stop();
                });
            } else {
                faults.failFolderSyncs(f->dir.path(), EIO);
            }
            written = f->job.write(pdf, {}, nullptr, &failure, stop.get_token(), {}, &unconfirmed);
        }
        EXPECT_EQ(written, !stopped);
        EXPECT_FALSE(failure);
        EXPECT_EQ(unconfirmed.value(), stopped ? 0 : EIO);
        EXPECT_EQ(testing::readFile(pdf) == old, stopped);
        EXPECT_EQ(f->dir.names(), before);
    }
}

// Waits for `done` up to `seconds`: a bound that catches a hang, not a measure of speed.
bool waitFor(const std::function<bool()>& done, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A stop reaches every picture an export loads, whatever its settings: with the index off
// (each photo loaded as one picture), with it on (two pictures from one decode), and the
// logo. While the whole of the shared decode budget is held elsewhere, the pictures that
// are decoded whole (progressive JPEGs) wait for their turn; a stop then ends the export
// at once, and none of them is decoded afterwards.
TEST(ReportExport, AStopReachesPicturesWaitingForTheirTurnToDecode) {
    struct Case {
        const char* name;
        bool index;
        bool progressivePhotos;
        bool progressiveLogo;
    };
    const std::vector<Case> cases = {
        {"index off", false, true, false},
        {"index on", true, true, false},
        {"logo", false, false, true},
    };
    TemporaryDirectory dir;
    const std::optional<testing::Bytes> progressive = testing::encodedImage(".jpg[interlace]", 900, 700);
    const std::optional<testing::Bytes> baseline = testing::encodedImage(".jpg", 900, 700);
    ASSERT_TRUE(progressive && baseline);
    testing::writeFile(dir / "progressive.jpg", *progressive);
    testing::writeFile(dir / "baseline.jpg", *baseline);
    DecodeBudget& budget = DecodeBudget::shared();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportExport job;
        job.report = Report{{}, {testSection(1001, "Rooms")}, {}, {}};
        job.report.settings.includeIndex = c.index;
        job.report.settings.perPage = PerPage::one;
        job.quality = ImageQuality::compact;
        for (int id = 1; id <= 4; ++id) {
            ReportPhoto photo = testPhoto(id, 1001);
            photo.meta.pixelWidth = 900;
            photo.meta.pixelHeight = 700;
            job.files[photo.id] = dir / (c.progressivePhotos ? "progressive.jpg" : "baseline.jpg");
            job.report.photos.push_back(photo);
        }
        if (c.progressiveLogo) job.logoFile = dir / "progressive.jpg";

        std::optional<DecodeBudget::Lease> held = budget.acquire(budget.capacity());
        ASSERT_TRUE(held);
        const std::uint64_t granted = budget.leasesGranted();
        std::stop_source stop;
        std::atomic<bool> ended = false;
        bool written = true;
        std::thread writer([&] {
            written = job.write(dir / "report.pdf", {}, nullptr, nullptr, stop.get_token());
            ended = true;
        });
        const bool waiting = waitFor([&] { return budget.waitingRequests() > 0; }, 30);
        EXPECT_TRUE(waiting) << "no picture waits for its turn";
        stop.request_stop();
        const bool endedWhileHeld = waitFor([&] { return ended.load(); }, 30);
        EXPECT_TRUE(endedWhileHeld) << "the export waits for its pictures' turn to decode";
        // Its turn given back, a picture that did not hear the stop would be decoded now.
        held.reset();
        writer.join();
        EXPECT_FALSE(written);
        EXPECT_EQ(budget.leasesGranted(), granted) << "a picture was decoded after the stop";
        EXPECT_FALSE(std::filesystem::exists(dir / "report.pdf"));
    }
}

// The progress measures the photos' loading as well as the pages, as the photos load: when
// the first page is an index page showing every photo, the progress moves photo by photo
// while that page waits for them rather than in one step once it is drawn. However many
// threads load, it rises and ends at the whole.
TEST(ReportExport, ProgressCountsThePhotosAsTheyLoad) {
    TemporaryDirectory dir;
    ReportExport job;
    job.report = Report{{}, {testSection(1001, "Rooms")}, {}, {}};
    job.report.settings.includeCover = false;
    job.report.settings.includeIndex = true;
    job.report.settings.perPage = PerPage::one;
    for (int id = 1; id <= 12; ++id) {
        ReportPhoto photo = testPhoto(id, 1001);
        photo.meta.pixelWidth = 4032;
        photo.meta.pixelHeight = 3024;
        ASSERT_TRUE(writePhoto(dir / photo.file, {64, 48, ".jpg", 0, false}));
        job.files[photo.id] = dir / photo.file;
        job.report.photos.push_back(photo);
    }
    const ReportLayout layout = Paginator::layout(job.report);
    ASSERT_EQ(layout.pages.size(), 13u);
    ASSERT_EQ(layout.pages.front().kind, ReportPage::Kind::index);
    for (int threads : {1, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        job.threads = threads;
        std::vector<double> fractions;
        ASSERT_TRUE(job.write(dir / "report.pdf", [&](std::int64_t done, std::int64_t total) {
            fractions.push_back(static_cast<double>(done) / static_cast<double>(total));
        }));
        ASSERT_GE(fractions.size(), 13u);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_EQ(fractions.back(), 1.0);
        if (threads != 1) continue;
        // Loaded one after another, each photo is about a twelfth of the work.
        double step = fractions.front();
        for (std::size_t i = 1; i < fractions.size(); ++i) step = std::max(step, fractions[i] - fractions[i - 1]);
        EXPECT_LT(step, 0.15) << "the photos counted in one step";
    }
}

// A photo that takes long counts in steps of its own as its rows are decoded and encoded:
// a one-page report of one photo reports progress many times before its page is drawn.
TEST(ReportExport, ProgressMovesWithinAPhoto) {
    TemporaryDirectory dir;
    ReportExport job;
    job.report = Report{{}, {testSection(1001, "Rooms")}, {}, {}};
    job.report.settings.includeCover = false;
    job.report.settings.includeIndex = false;
    job.report.settings.perPage = PerPage::one;
    job.quality = ImageQuality::full;
    ReportPhoto photo = testPhoto(1, 1001);
    photo.meta.pixelWidth = 1200;
    photo.meta.pixelHeight = 1600;
    // Turned by its orientation, so that it is decoded and encoded again rather than put in whole.
    ASSERT_TRUE(writePhoto(dir / photo.file, {1600, 1200, ".jpg", 6, false}));
    job.files[photo.id] = dir / photo.file;
    job.report.photos.push_back(photo);
    ASSERT_EQ(Paginator::layout(job.report).pages.size(), 1u);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        job.threads = threads;
        std::vector<std::pair<std::int64_t, std::int64_t>> calls;
        ASSERT_TRUE(job.write(dir / "report.pdf",
                              [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); }));
        // Within the photo, then the page, then the whole once the file is in place.
        EXPECT_GE(calls.size(), 6u);
        ASSERT_FALSE(calls.empty());
        EXPECT_GT(calls.front().first, 0);
        EXPECT_LT(calls.front().first * 4, calls.front().second);
        EXPECT_EQ(calls.back().first, calls.back().second);
    }
}

// When every page is drawn the writer says it is finishing, below the whole, and reports the
// whole only once the file is in place.
TEST(ReportExport, FinishingComesBetweenThePagesAndTheWhole) {
    auto f = mixedReport();
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    std::optional<std::size_t> finishingAfter;
    ASSERT_TRUE(f->job.write(
        f->dir / "report.pdf", [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); },
        nullptr, nullptr, {}, [&] {
            EXPECT_FALSE(finishingAfter) << "said twice";
            EXPECT_FALSE(std::filesystem::exists(f->dir / "report.pdf")) << "said after the file was in place";
            finishingAfter = calls.size();
        }));
    ASSERT_TRUE(finishingAfter);
    ASSERT_GE(*finishingAfter, 1u);
    ASSERT_EQ(calls.size(), *finishingAfter + 1) << "only the whole comes after it";
    const auto& before = calls[*finishingAfter - 1];
    EXPECT_LT(before.first, before.second);
    EXPECT_EQ(calls.back().first, calls.back().second);
}

// A report without pages still makes a valid PDF (one blank page); its progress reports
// nothing but the whole at the end.
TEST(ReportExport, EmptyLayout) {
    TemporaryDirectory dir;
    ReportExport job;
    job.report = Report::make();
    job.report.settings.includeCover = false;
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    ASSERT_TRUE(job.write(dir / "empty.pdf",
                          [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, calls[0].second);
    EXPECT_TRUE(runProgram({"qpdf", "--check", (dir / "empty.pdf").string()}));
}

TEST(ReportExport, DocumentAuthor) {
    struct Case {
        std::string preparedBy, company, expected;
    };
    for (const Case& c : std::vector<Case>{{"Jo", "ACME", "Jo"}, {"", "ACME", "ACME"}, {"", "", ""}}) {
        TemporaryDirectory dir;
        ReportExport job;
        job.report = Report::make();
        job.report.settings.preparedBy = c.preparedBy;
        job.report.settings.title = "  ";
        job.company.name = c.company;
        ASSERT_TRUE(job.write(dir / "a.pdf"));
        const std::string info = pdfInfo(dir / "a.pdf");
        EXPECT_NE(info.find("Title:             \n"), std::string::npos) << "a blank title is kept: " << info;
        if (c.expected.empty()) {
            EXPECT_TRUE(info.find("Author:") == std::string::npos ||
                        info.find("Author:          \n") != std::string::npos) << info;
        } else {
            EXPECT_NE(info.find("Author:          " + c.expected + "\n"), std::string::npos) << info;
        }
    }
}

TEST(ReportExport, EstimatedBytes) {
    ReportSettings s;
    s.includeCover = false;
    s.includeIndex = false;
    Report r{s, {testSection(1001, "A")}, {testPhoto(1, 1001)}, {}};
    const ReportLayout layout = Paginator::layout(r);
    ASSERT_EQ(layout.pages.size(), 1u);
    EXPECT_EQ(ReportExport::estimatedBytes(layout, r, ImageQuality::standard),
              20000 + 6000 + static_cast<std::int64_t>(0.75 * 731 * 731 * 0.22));
    // A picture larger than any picture is decoded to counts the pixels it is drawn with;
    // one known not to draw counts for nothing.
    r.photos[0].meta.pixelWidth = 30000;
    r.photos[0].meta.pixelHeight = 30000;
    EXPECT_EQ(ReportExport::estimatedBytes(layout, r, ImageQuality::full),
              20000 + 6000 + static_cast<std::int64_t>(1.0 * 15811 * 15811 * 0.34));
    EXPECT_EQ(ReportExport::estimatedBytes(layout, r, ImageQuality::full, {testID(1)}), 26000);
    r.photos[0].meta = {};
    EXPECT_EQ(ReportExport::estimatedBytes(layout, r, ImageQuality::standard), 26000) << "no size, no bytes";
}

// Photos far larger than their bytes: one that shrinks while it loads is drawn, one that
// cannot be drawn leaves an empty frame and is reported, and so is a file that holds no
// picture at all.
TEST(ReportExport, PhotosThatCannotBeDrawnAreReported) {
    TemporaryDirectory dir;
    ReportExport job;
    job.report = Report{{}, {testSection(1001, "Rooms")}, {}, {}};
    job.report.settings.includeCover = false;
    job.report.settings.includeIndex = false;
    job.report.settings.perPage = PerPage::one;
    job.timeZone = "UTC";
    const struct {
        int id;
        const char* name;
        testing::Bytes bytes;
    } files[] = {
        {1, "large.jpg", testing::withClaimedSize(*testing::encodedImage(".jpg", 64, 64), 20000, 20000)},
        {2, "progressive.jpg", testing::withClaimedSize(*testing::encodedImage(".jpg[interlace]", 64, 64), 65500, 65500)},
        {3, "notes.jpg", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& file : files) {
        testing::writeFile(dir / file.name, file.bytes);
        ReportPhoto photo = testPhoto(file.id, 1001, file.name);
        job.report.photos.push_back(photo);
        job.files[photo.id] = dir / file.name;
    }
    std::vector<Uuid> notDrawn;
    ASSERT_TRUE(job.write(dir / "report.pdf", {}, &notDrawn));
    EXPECT_EQ(notDrawn, (std::vector<Uuid>{testID(2), testID(3)}));
    const std::vector<ListedImage> images = listImages(dir / "report.pdf");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].page, 1);
}

}  // namespace
}  // namespace lumograph
