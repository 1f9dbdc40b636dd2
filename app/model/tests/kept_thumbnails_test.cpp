#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "kept_thumbnails.h"
#include "lumograph/archive/crc32.h"
#include "lumograph/image/compact_picture.h"
#include "lumograph/image/photo_images.h"
#include "model_fixture.h"
#include "qt/heap_peak.h"

namespace lumograph::app::testing {
namespace {

namespace fs = std::filesystem;

using Pixels = std::vector<std::uint8_t>;

Pixels rows(const std::uint8_t* pixels, std::ptrdiff_t stride, int width, int height) {
    Pixels out;
    if (pixels == nullptr) return out;
    for (int y = 0; y < height; ++y) out.insert(out.end(), pixels + y * stride, pixels + y * stride + width * 4);
    return out;
}

Pixels pixelsOf(const std::optional<PageImage>& picture) {
    return picture ? rows(picture->pixels(), picture->stride(), picture->width(), picture->height()) : Pixels{};
}

// The picture the window showed before thumbnails were kept: made from the copy itself.
Pixels madeFromCopy(const fs::path& copy) {
    std::optional<Bitmap> made = PhotoImages::thumbnail(copy, PhotoImages::previewPixels);
    return made ? rows(made->pixels.get(), made->stride, made->width, made->height) : Pixels{};
}

fs::path keptFile(const ModelFixture& fixture, const ReportPhoto& photo) {
    return fixture.path("Report/Thumbnails") / (photo.file + ".thumb");
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes a CompactPicture frame (as the application packs one) around `webp`, claiming
// `width` x `height`, with a checksum that holds.
void writeFrame(const fs::path& file, std::uint32_t width, std::uint32_t height, const Bytes& webp) {
    Bytes frame = {'L', 'G', 'T', 'H', 'U', 'M', 'B', '1'};
    auto put = [&frame](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    put(width);
    put(height);
    put(static_cast<std::uint32_t>(webp.size()));
    put(CRC32::update(CRC32::update(0, std::span(frame).subspan(8, 12)), webp));
    frame.insert(frame.end(), webp.begin(), webp.end());
    writeFile(file, frame);
}

// The WebP picture of a kept thumbnail with its header changed to claim 16383 x 16383
// pixels, the most WebP holds: decoding it would take a gigabyte.
Bytes claimingTheLargestPicture(const fs::path& kept) {
    Bytes webp = readFile(kept);
    webp.erase(webp.begin(), webp.begin() + 24);
    const std::string_view text(reinterpret_cast<const char*>(webp.data()), webp.size());
    const std::size_t lossless = text.find("VP8L");
    EXPECT_NE(lossless, std::string_view::npos);
    if (lossless == std::string_view::npos) return webp;
    // After the chunk's tag, size and signature byte: 14 bits each of width and height
    // less one, then the alpha bit and the version.
    const std::size_t at = lossless + 9;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(webp[at + i]) << (8 * i);
    bits = (bits & 0xF0000000u) | 16382u | (16382u << 14);
    for (int i = 0; i < 4; ++i) webp[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return webp;
}

void launch(ModelFixture& fixture) {
    fixture.model.reset();
    fixture.model = fixture.makeModel();
    fixture.model->load();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }, 30000));
}

// A report of photos whose copies exist, stored as a launch finds it.
Report storedReport(ModelFixture& fixture, int count) {
    Report report = reportWithPhotos(count);
    fs::create_directories(fixture.originals());
    for (const ReportPhoto& photo : report.photos) {
        EXPECT_TRUE(writePhoto(fixture.originals() / photo.file, {.width = 160, .height = 120, .orientation = 6}));
    }
    writeFile(fixture.path("Report/report.json"), json::toJson(report));
    return report;
}

// The import keeps each thumbnail on disk and holds it by reference only; a relaunch shows
// exactly the same pixels, which are those made from the copy, and reads them from the
// kept files (the copies no longer decode).
TEST(KeptThumbnails, ARelaunchShowsThePicturesOfTheImport) {
    ModelFixture fixture;
    TemporaryDirectory source;
    ASSERT_TRUE(writePhoto(source / "a.jpg", {.width = 400, .height = 300}));
    ASSERT_TRUE(writePhoto(source / "b.jpg", {.width = 640, .height = 480, .orientation = 6}));
    ASSERT_TRUE(writePhoto(source / "c.png", {.width = 120, .height = 90, .suffix = ".png"}));
    fixture.model->importURLs({QString::fromStdString(source.path().string())});
    ASSERT_TRUE(waitUntil([&] { return fixture.model->report().photos.size() == 3 && fixture.model->importing() == 0; }, 30000));

    std::map<Uuid, Pixels> imported;
    for (const ReportPhoto& photo : fixture.model->report().photos) {
        SCOPED_TRACE(photo.originalName);
        const ImageRef thumb = fixture.model->thumb(photo.id);
        ASSERT_TRUE(thumb);
        EXPECT_FALSE(thumb->page);
        EXPECT_TRUE(thumb->packed.empty());
        EXPECT_EQ(thumb->keptFor, fixture.originals() / photo.file);
        EXPECT_TRUE(fs::is_regular_file(keptFile(fixture, photo)));
        imported[photo.id] = pixelsOf(fixture.model->thumbPicture(photo.id));
        EXPECT_EQ(imported[photo.id], madeFromCopy(fixture.originals() / photo.file));
        EXPECT_EQ(pixelsOf(fixture.model->content().image(photo.id)), imported[photo.id]);
    }
    const std::vector<ReportPhoto> photos = fixture.model->report().photos;
    ASSERT_TRUE(fixture.model->saveReport());
    for (const ReportPhoto& photo : photos) writeFile(fixture.originals() / photo.file, "no longer a picture");

    launch(fixture);
    for (const ReportPhoto& photo : photos) {
        SCOPED_TRACE(photo.originalName);
        EXPECT_FALSE(imported[photo.id].empty());
        EXPECT_EQ(pixelsOf(fixture.model->thumbPicture(photo.id)), imported[photo.id]);
        EXPECT_EQ(pixelsOf(fixture.model->content().image(photo.id)), imported[photo.id]);
    }
}

// A kept thumbnail that is gone or damaged in any way is made again from the copy and
// kept again; no damage ever shows another picture.
TEST(KeptThumbnails, ARemovedOrDamagedOneIsMadeAgain) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    auto changeByte = [](std::size_t at) {
        return [at](const fs::path& file) {
            Bytes bytes = readFile(file);
            bytes[std::min(at, bytes.size() - 1)] ^= 0x04;
            writeFile(file, bytes);
        };
    };
    const std::vector<Case> cases{
        {"removed", [](const fs::path& file) { fs::remove(file); }},
        {"emptied", [](const fs::path& file) { writeFile(file, ""); }},
        {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"a byte changed in the picture", changeByte(400)},
        {"a byte changed in its size", changeByte(9)},
        {"a byte changed at the end", changeByte(1'000'000)},
        {"a folder in its place", [](const fs::path& file) { fs::remove(file); fs::create_directory(file); }},
        // Whole frames with checksums that hold, around pictures no thumbnail can be.
        {"a frame claiming a huge picture",
         [](const fs::path& file) { writeFrame(file, 16383, 16383, claimingTheLargestPicture(file)); }},
        {"a frame around a huge picture",
         [](const fs::path& file) {
             const std::optional<PixelSize> size = CompactPicture::check(readFile(file));
             ASSERT_TRUE(size);
             writeFrame(file, static_cast<std::uint32_t>(size->width), static_cast<std::uint32_t>(size->height),
                        claimingTheLargestPicture(file));
         }},
    };
    // One photo for each case, all damaged at once between two launches.
    ModelFixture fixture;
    const Report report = storedReport(fixture, static_cast<int>(cases.size()));
    launch(fixture);
    std::vector<Pixels> expected;
    std::vector<Bytes> kept;
    for (const ReportPhoto& photo : report.photos) {
        expected.push_back(madeFromCopy(fixture.originals() / photo.file));
        ASSERT_FALSE(expected.back().empty());
        ASSERT_EQ(pixelsOf(fixture.model->thumbPicture(photo.id)), expected.back());
        kept.push_back(readFile(keptFile(fixture, photo)));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i].damage(keptFile(fixture, report.photos[i]));

    // Nothing is decoded at the size a damaged header claims.
    HeapPeak heap;
    launch(fixture);
    EXPECT_LT(heap.peakGrowth(), 64 << 20);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ReportPhoto& photo = report.photos[i];
        EXPECT_EQ(pixelsOf(fixture.model->thumbPicture(photo.id)), expected[i]);
        if (fs::is_regular_file(keptFile(fixture, photo))) {
            EXPECT_EQ(readFile(keptFile(fixture, photo)), kept[i]);
        }
    }
}

// A relaunch finds every kept thumbnail in one change and holds each by reference only;
// its picture is read from the file when it is drawn. One whose file is removed or
// damaged while the application runs is made again from the copy when it is drawn.
TEST(KeptThumbnails, ARelaunchHoldsThemByReferenceAndReadsThemWhenDrawn) {
    ModelFixture fixture;
    const Report report = storedReport(fixture, 20);
    launch(fixture);
    fixture.model.reset();
    fixture.model = fixture.makeModel();
    std::vector<std::size_t> changes;
    QObject::connect(fixture.model.get(), &AppModel::thumbsChanged, [&] { changes.push_back(fixture.model->thumbs().size()); });
    fixture.model->load();
    ASSERT_TRUE(waitUntil([&] { return fixture.model->importing() == 0; }, 30000));
    EXPECT_EQ(changes, std::vector<std::size_t>{20});
    for (const ReportPhoto& photo : report.photos) {
        const ImageRef thumb = fixture.model->thumb(photo.id);
        ASSERT_TRUE(thumb);
        EXPECT_TRUE(thumb->packed.empty());
        EXPECT_FALSE(thumb->page);
        EXPECT_EQ(thumb->keptFor, fixture.originals() / photo.file);
        EXPECT_EQ(thumb->width(), 120);
        EXPECT_EQ(thumb->height(), 160);
    }

    const ReportPhoto& removed = report.photos[0];
    const ReportPhoto& damaged = report.photos[1];
    const Bytes kept = readFile(keptFile(fixture, removed));
    fs::remove(keptFile(fixture, removed));
    Bytes bytes = readFile(keptFile(fixture, damaged));
    bytes[bytes.size() / 2] ^= 0x04;
    writeFile(keptFile(fixture, damaged), bytes);
    for (const ReportPhoto& photo : {removed, damaged}) {
        SCOPED_TRACE(photo.file);
        EXPECT_EQ(pixelsOf(fixture.model->thumbPicture(photo.id)), madeFromCopy(fixture.originals() / photo.file));
        EXPECT_EQ(readFile(keptFile(fixture, photo)), kept);
    }
}

// Kept thumbnails go with their copies: removed photos, a new report, and at launch those
// whose copy is gone and the partial files of writes cut short; files of other names, and
// links, stay. The sample's are in the sample's own tests.
TEST(KeptThumbnails, TheyGoWithTheirCopies) {
    ModelFixture fixture;
    const Report report = storedReport(fixture, 3);
    const fs::path folder = fixture.path("Report/Thumbnails");
    fs::create_directories(folder);
    writeFile(folder / "gone.jpg.thumb", "left behind");
    writeFile(folder / (".gone.jpg.thumb." + testID(9).toString() + ".part"), "cut short");
    writeFile(folder / ("." + report.photos[0].file + ".thumb." + testID(9).toString() + ".part"), "cut short");
    const std::vector<std::string> foreign = {"stray", ".hidden", "notes.txt", "link.jpg.thumb", ".x.thumb.part"};
    for (const std::string& name : foreign) {
        if (name == "link.jpg.thumb") {
            fs::create_symlink(fixture.originals() / report.photos[0].file, folder / name);
        } else {
            writeFile(folder / name, "the user's");
        }
    }
    fs::create_directories(folder / "inside.thumb");
    launch(fixture);
    std::vector<std::string> kept = foreign;
    kept.push_back("inside.thumb");
    for (const ReportPhoto& photo : report.photos) kept.push_back(photo.file + ".thumb");
    std::sort(kept.begin(), kept.end());
    ASSERT_TRUE(waitUntil([&] { return namesIn(fixture.path("Report/Thumbnails")) == kept; }));

    fixture.model->removePhotos({report.photos[0].id});
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->savePending(); }));
    EXPECT_FALSE(fs::exists(keptFile(fixture, report.photos[0])));
    EXPECT_TRUE(fs::exists(keptFile(fixture, report.photos[1])));

    fixture.model->newReport();
    std::vector<std::string> left = foreign;
    left.push_back("inside.thumb");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(namesIn(fixture.path("Report/Thumbnails")), left);
}

}  // namespace
}  // namespace lumograph::app::testing
