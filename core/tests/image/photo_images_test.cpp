#include "lumograph/image/photo_images.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <vips/vips.h>

#include <fstream>
#include <iterator>
#include <stop_token>
#include <string>

#include "cairo/page_image_impl.h"
#include "lumograph/archive/crc32.h"
#include "lumograph/image/pdf_pictures.h"
#include "support/photo_fixtures.h"
#include "support/test_images.h"
#include "vips/picture_steps.h"
#include "vips/rows_progress.h"
#include "vips/vips_runtime.h"
#include "vips/watched_source.h"

namespace lumograph {
namespace {

using testing::PhotoFixture;
using testing::TemporaryDirectory;
using testing::writePhoto;

std::vector<std::uint8_t> jpegOf(const PageImage& image) {
    const unsigned char* data = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(image.impl().surface.get(), CAIRO_MIME_TYPE_JPEG, &data, &length);
    return std::vector<std::uint8_t>(data, data + length);
}

bool isRed(std::uint32_t argb) { return ((argb >> 16) & 0xFF) > 200 && (argb & 0xFF) < 60; }

// The long side a photo needs in a box at a print resolution.
TEST(PhotoImages, PixelSizeTable) {
    struct Case {
        std::optional<int> dpi;
        Size box;
        PixelSize image;
        std::int64_t expected;
    };
    for (const Case& c : std::vector<Case>{
             {200, {263, 261}, {4000, 3000}, 731},
             {200, {263, 261}, {3000, 4000}, 725},
             {std::nullopt, {263, 261}, {4000, 3000}, 4000},
             {150, {263, 261}, {10, 8}, 16},
             {200, {300, 225}, {4000, 3000}, 833},
             {300, {540, 636}, {100, 50}, 100},
             // Never more than a picture is decoded to: 250 million pixels, 32767 a side.
             {std::nullopt, {263, 261}, {30000, 30000}, 15811},
             {std::nullopt, {263, 261}, {65500, 65500}, 15811},
             {std::nullopt, {263, 261}, {40000, 5000}, 32767},
             {300, {2000, 2000}, {30000, 30000}, 8333},
         }) {
        EXPECT_EQ(PhotoImages::pixelSize(c.dpi, c.box, c.image), c.expected)
            << c.image.width << "x" << c.image.height;
    }
}

// Thumbnails apply the EXIF orientation, never enlarge, and ask for at least one pixel.
TEST(PhotoImages, Thumbnails) {
    TemporaryDirectory dir;
    ASSERT_TRUE(writePhoto(dir / "turned.jpg", {400, 300, ".jpg", 6, false}));
    auto turned = PhotoImages::thumbnail(dir / "turned.jpg", 200);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 150);
    EXPECT_EQ(turned->height, 200);
    EXPECT_TRUE(isRed(turned->pixel(140, 10))) << "orientation 6: the stored top-left shows at the top right";
    EXPECT_FALSE(isRed(turned->pixel(10, 10)));

    auto whole = PhotoImages::thumbnail(dir / "turned.jpg", 5000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 300);
    EXPECT_EQ(whole->height, 400);

    auto tiny = PhotoImages::thumbnail(dir / "turned.jpg", 0);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(std::max(tiny->width, tiny->height), 1);

    testing::writeFile(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(PhotoImages::thumbnail(dir / "notes.txt", 100));
    EXPECT_FALSE(PhotoImages::thumbnail(dir / "missing.jpg", 100));
    EXPECT_FALSE(PhotoImages::pdfImage(dir / "notes.txt", 100, 0.8));
    EXPECT_FALSE(PhotoImages::image(std::vector<std::uint8_t>{1, 2, 3}));
}

// A file name that looks like libvips load options is read as a plain name.
TEST(PhotoImages, NamesAreNotOptions) {
    TemporaryDirectory dir;
    ASSERT_TRUE(writePhoto(dir / "photo.jpg[shrink=8]", {400, 300, ".jpg", 0, false}));
    auto thumb = PhotoImages::thumbnail(dir / "photo.jpg[shrink=8]", 400);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 400);
}

// Only an upright, sRGB, small-enough JPEG goes into the PDF as its own bytes.
TEST(PhotoImages, PdfImagePassThroughOrReencode) {
    TemporaryDirectory dir;
    struct Case {
        const char* name;
        PhotoFixture fixture;
        int maxPixel;
        bool passThrough;
        int width, height;
    };
    const std::vector<Case> cases = {
        {"upright.jpg", {400, 300, ".jpg", 0, false}, 400, true, 400, 300},
        {"upright-tagged.jpg", {400, 300, ".jpg", 1, false}, 1000, true, 400, 300},
        {"too-big.jpg", {400, 300, ".jpg", 0, false}, 200, false, 200, 150},
        {"turned.jpg", {400, 300, ".jpg", 6, false}, 400, false, 300, 400},
        {"upside-down.jpg", {400, 300, ".jpg", 3, false}, 400, false, 400, 300},
        {"p3.jpg", {400, 300, ".jpg", 0, true}, 400, false, 400, 300},
        {"picture.png", {400, 300, ".png", 0, false}, 400, false, 400, 300},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writePhoto(dir / c.name, c.fixture)) << c.name;
        auto image = PhotoImages::pdfImage(dir / c.name, c.maxPixel, 0.8);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width(), c.width) << c.name;
        EXPECT_EQ(image->height(), c.height) << c.name;
        std::vector<std::uint8_t> jpeg = jpegOf(*image);
        ASSERT_GT(jpeg.size(), 2u) << c.name;
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8) << c.name << ": a JPEG";
        EXPECT_EQ(jpeg == testing::readFile(dir / c.name), c.passThrough) << c.name;
    }
}

// Whether libjpeg decodes the bytes without a warning or an error.
bool decodesCleanly(const std::vector<std::uint8_t>& jpeg) {
    VipsImage* image = nullptr;
    if (vips_jpegload_buffer(const_cast<std::uint8_t*>(jpeg.data()), jpeg.size(), &image, "fail_on",
                             VIPS_FAIL_ON_WARNING, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    double average = 0;
    const bool decoded = vips_avg(image, &average, nullptr) == 0;
    g_object_unref(image);
    vips_error_clear();
    return decoded;
}

// The JPEG with the first symbol of its first DC Huffman table out of range: the header
// reads, the picture does not decode.
std::vector<std::uint8_t> withBadHuffmanTable(std::vector<std::uint8_t> jpeg) {
    for (std::size_t at = 2; at + 4 < jpeg.size();) {
        if (jpeg[at] != 0xFF) break;
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        if (jpeg[at + 1] == 0xC4) {
            for (std::size_t table = at + 4; table + 17 < at + 2 + length;) {
                std::size_t symbols = 0;
                for (std::size_t k = 1; k <= 16; ++k) symbols += jpeg[table + k];
                if ((jpeg[table] >> 4) == 0 && symbols > 0) {
                    jpeg[table + 17] = 0xF0;
                    return jpeg;
                }
                table += 17 + symbols;
            }
        }
        at += 2 + length;
    }
    ADD_FAILURE() << "no DC Huffman table";
    return jpeg;
}

// A JPEG goes into a PDF as its own bytes only when it decodes cleanly: a damaged one is
// re-encoded from what decodes, or refused (the placeholder is drawn) when nothing does.
// The same with a stop that can come (as the export and the photo view decode), where a
// file that ends early is decoded a second time, taking what there is.
TEST(PhotoImages, PdfImageNeverPassesBrokenJpegThrough) {
    TemporaryDirectory dir;
    ASSERT_TRUE(writePhoto(dir / "good.jpg", {400, 300, ".jpg", 0, false}));
    const std::vector<std::uint8_t> good = testing::readFile(dir / "good.jpg");
    ASSERT_TRUE(decodesCleanly(good));
    ASSERT_TRUE(writePhoto(dir / "progressive.jpg", {400, 300, ".jpg[interlace]", 0, false}));
    const std::vector<std::uint8_t> progressive = testing::readFile(dir / "progressive.jpg");

    auto cut = [](const std::vector<std::uint8_t>& bytes) {
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 2 / 3));
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"truncated.jpg", cut(good), true},
        {"truncated-progressive.jpg", cut(progressive), true},
        {"bad-huffman.jpg", withBadHuffmanTable(good), false},
    };
    std::stop_source neverStopped;
    for (const Case& c : cases) {
        ASSERT_FALSE(decodesCleanly(c.bytes)) << c.name << ": the fixture must be damaged";
        testing::writeFile(dir / c.name, c.bytes);
        for (const std::stop_token& stop : {std::stop_token(), neverStopped.get_token()}) {
            SCOPED_TRACE(stop.stop_possible() ? "with a stop" : "without a stop");
            EXPECT_EQ(PhotoImages::thumbnail(dir / c.name, 400, stop).has_value(), c.drawn) << c.name;
            for (int maxPixel : {400, 4000}) {
                std::optional<PageImage> image = PhotoImages::pdfImage(dir / c.name, maxPixel, 0.92, stop);
                ASSERT_EQ(image.has_value(), c.drawn) << c.name;
                if (!image) continue;
                const std::vector<std::uint8_t> jpeg = jpegOf(*image);
                EXPECT_NE(jpeg, c.bytes) << c.name;
                EXPECT_TRUE(decodesCleanly(jpeg)) << c.name;
                EXPECT_EQ(image->width(), 400) << c.name;
                EXPECT_EQ(image->height(), 300) << c.name;
            }
            // The same for the export's page and index pictures made from one decode.
            for (int maxPixel : {400, 4000}) {
                std::optional<PdfPictures> pictures =
                    PhotoImages::pdfPictures(dir / c.name, maxPixel, 0.92, 100, 0.8, stop);
                ASSERT_EQ(pictures.has_value(), c.drawn) << c.name;
                if (!pictures) continue;
                EXPECT_FALSE(pictures->page.wholeFile) << c.name;
                EXPECT_TRUE(decodesCleanly(pictures->page.jpeg)) << c.name;
                EXPECT_EQ(pictures->page.width, 400) << c.name;
                EXPECT_TRUE(decodesCleanly(pictures->index.jpeg)) << c.name;
            }
        }
    }
}

// HEIC photos are decoded by libheif and re-encoded as JPEG.
TEST(PhotoImages, HeicBecomesJpeg) {
    TemporaryDirectory dir;
    testing::writeFile(dir / "grey.heic", testing::heicFixture());
    auto image = PhotoImages::pdfImage(dir / "grey.heic", 400, 0.8);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40);
    EXPECT_EQ(image->height(), 30);
    auto size = PhotoImages::orientedPixelSize(dir / "grey.heic");
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (PixelSize{40, 30}));
}

// A picture larger than a picture may be decoded to is drawn smaller where it shrinks
// while it loads (a JPEG that is not progressive, a PNG that is not interlaced, and not
// too many pixels decoded on the way), and refused before anything is decoded otherwise,
// with the reason. The pictures here claim their size in their header only.
TEST(PhotoImages, LargePicturesShrinkOrAreRefused) {
    using Kind = PhotoImages::Unreadable::Kind;
    const struct {
        const char* name;
        const char* suffix;
        std::uint32_t width;
        std::uint32_t height;
        bool drawn;
    } rows[] = {
        {"baseline JPEG", ".jpg", 20000, 20000, true},
        {"progressive JPEG", ".jpg[interlace]", 65500, 65500, false},
        {"PNG over the limit", ".png", 16000, 15700, true},
        {"interlaced PNG", ".png[interlace]", 16000, 16000, false},
        {"PNG with too many rows to decode", ".png", 40000, 40000, false},
    };
    TemporaryDirectory dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<testing::Bytes> small = testing::encodedImage(row.suffix, 64, 64);
        ASSERT_TRUE(small);
        const std::filesystem::path file = dir / (std::string("large") + (row.suffix[1] == 'j' ? ".jpg" : ".png"));
        testing::writeFile(file, testing::withClaimedSize(*small, row.width, row.height));
        EXPECT_EQ(PhotoImages::orientedPixelSize(file), (PixelSize{row.width, row.height})) << "the header reads";
        const std::optional<Bitmap> thumbnail = PhotoImages::thumbnail(file, 400);
        EXPECT_EQ(thumbnail.has_value(), row.drawn);
        if (thumbnail) {
            EXPECT_EQ(std::max(thumbnail->width, thumbnail->height), 400);
        }
        if (!row.drawn) {
            EXPECT_FALSE(PhotoImages::pdfImage(file, 400, 0.8));
            EXPECT_EQ(PhotoImages::whyUnreadable(file),
                      (PhotoImages::Unreadable{Kind::tooLarge, PixelSize{row.width, row.height}}));
        }
    }
    testing::writeFile(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(PhotoImages::whyUnreadable(dir / "notes.txt"), PhotoImages::Unreadable{});
    EXPECT_EQ(PhotoImages::whyUnreadable(dir / "missing.jpg"), PhotoImages::Unreadable{});
}

// A header that promises an enormous picture is refused before anything is decoded.
TEST(PhotoImages, RefusesHugePictures) {
    auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> chunk{'I', 'H', 'D', 'R'};
    be32(chunk, 40000);
    be32(chunk, 40000);
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    be32(png, 13);
    png.insert(png.end(), chunk.begin(), chunk.end());
    be32(png, CRC32::update(0, chunk.data(), chunk.size()));
    // An empty zlib stream as the only image data, then the end.
    const std::uint8_t data[] = {'I', 'D', 'A', 'T', 0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    be32(png, sizeof data - 4);
    png.insert(png.end(), std::begin(data), std::end(data));
    be32(png, CRC32::update(0, data, sizeof data));
    const std::uint8_t end[] = {'I', 'E', 'N', 'D'};
    be32(png, 0);
    png.insert(png.end(), std::begin(end), std::end(end));
    be32(png, CRC32::update(0, end, sizeof end));
    TemporaryDirectory dir;
    testing::writeFile(dir / "huge.png", png);
    EXPECT_EQ(PhotoImages::orientedPixelSize(dir / "huge.png"), (PixelSize{40000, 40000})) << "the header reads";
    EXPECT_FALSE(PhotoImages::thumbnail(dir / "huge.png", 400));
    EXPECT_FALSE(PhotoImages::pdfImage(dir / "huge.png", 400, 0.8));
}

// Noise, which compresses badly, so that its file is read in many pieces: a picture of
// `width` x `height` encoded as `suffix` (".jpg[interlace]", ".png[interlace]"), tagged with
// the EXIF `orientation` when it is not 0.
std::optional<testing::Bytes> noisyPicture(const std::string& suffix, int width, int height, int orientation = 0) {
    if (!vips::vipsStarted()) return std::nullopt;
    std::vector<vips::ImagePtr> bands;
    for (int seed = 1; seed <= 3; ++seed) {
        VipsImage* band = nullptr;
        if (vips_gaussnoise(&band, width, height, "sigma", 60.0, "seed", seed, nullptr) != 0) return std::nullopt;
        bands.emplace_back(band);
    }
    VipsImage* in[] = {bands[0].get(), bands[1].get(), bands[2].get()};
    VipsImage* made = nullptr;
    if (vips_bandjoin(in, &made, 3, nullptr) != 0) return std::nullopt;
    vips::ImagePtr joined(made);
    if (vips_cast_uchar(joined.get(), &made, nullptr) != 0) return std::nullopt;
    vips::ImagePtr bytes(made);
    if (vips_copy(bytes.get(), &made, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0) return std::nullopt;
    vips::ImagePtr picture(made);
    if (orientation != 0) vips_image_set_int(picture.get(), VIPS_META_ORIENTATION, orientation);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_image_write_to_buffer(picture.get(), suffix.c_str(), &buffer, &length, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    testing::Bytes encoded(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return encoded;
}

// The bytes this process has read through read() and its kin, all threads together.
std::int64_t bytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::int64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return -1;
}

// The ways the export makes the pictures of a photo decoded whole, each a way to its decode.
struct WholeDecode {
    const char* name;
    const char* suffix;
    int orientation;
    int maxPixel;  // of the page picture
    bool bothPictures;
    bool readsFileFirst;  // the file's bytes are read whole to go in as they are, then checked
};

const std::vector<WholeDecode>& wholeDecodes() {
    static const std::vector<WholeDecode> cases = {
        {"progressive JPEG encoded again", ".jpg[interlace]", 0, 300, false, false},
        {"progressive JPEG turned by its orientation", ".jpg[interlace]", 6, 800, false, false},
        {"progressive JPEG checked to go in as it is", ".jpg[interlace]", 0, 800, false, true},
        {"interlaced PNG", ".png[interlace]", 0, 800, false, false},
        {"both pictures, the page encoded again", ".jpg[interlace]", 0, 300, true, false},
        {"both pictures, the page the file itself", ".jpg[interlace]", 0, 800, true, false},
    };
    return cases;
}

// Writes the case's picture, 800 x 600, to `file`.
bool writeWholeDecode(const WholeDecode& c, const std::filesystem::path& file) {
    const std::optional<testing::Bytes> picture = noisyPicture(c.suffix, 800, 600, c.orientation);
    if (!picture) return false;
    testing::writeFile(file, *picture);
    return true;
}

// Whether the case's picture (or pictures) came back.
bool makePictures(const WholeDecode& c, const std::filesystem::path& file, std::stop_token stop,
                  const PictureProgress& progress) {
    if (c.bothPictures) return PhotoImages::pdfPictures(file, c.maxPixel, 0.8, 40, 0.7, stop, progress).has_value();
    return PhotoImages::pdfImage(file, c.maxPixel, 0.8, stop, progress).has_value();
}

// A picture decoded whole spends most of its time in the decoder before its first rows:
// its progress moves as its file is read, in many steps up to the share of the decode, so
// that an export's bar does not stand still for seconds on a large photo.
TEST(PhotoImages, ProgressMovesWhileAPictureDecodedWholeIsRead) {
    TemporaryDirectory dir;
    for (const WholeDecode& c : wholeDecodes()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeWholeDecode(c, dir / "photo"));
        std::vector<double> fractions;
        ASSERT_TRUE(makePictures(c, dir / "photo", {}, [&](double fraction) { fractions.push_back(fraction); }));
        std::vector<double> decoding;
        for (double fraction : fractions) {
            if (fraction < vips::RowsProgress::wholeDecodeShare) decoding.push_back(fraction);
        }
        EXPECT_GE(decoding.size(), 20u) << "the progress waits for the first rows";
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        if (!decoding.empty()) {
            EXPECT_GT(decoding.back(), vips::RowsProgress::wholeDecodeShare - 0.1) << "the reads stop short";
        }
        ASSERT_FALSE(fractions.empty());
        EXPECT_EQ(fractions.back(), 1.0);
    }
}

// A stop requested while a picture decoded whole is being read (here from its progress,
// as soon as that first moves) ends the decode there: no picture comes back (libjpeg would
// finish the picture cut short with grey), nothing more is reported, and the rest of the
// file is never read.
TEST(PhotoImages, AStopEndsTheDecodeOfAPictureDecodedWhole) {
    TemporaryDirectory dir;
    for (const WholeDecode& c : wholeDecodes()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeWholeDecode(c, dir / "photo"));
        std::stop_source stop;
        std::vector<double> fractions;
        int afterStop = 0;
        const std::int64_t readBefore = bytesReadByProcess();
        const bool made = makePictures(c, dir / "photo", stop.get_token(), [&](double fraction) {
            if (stop.stop_requested()) ++afterStop;
            fractions.push_back(fraction);
            stop.request_stop();
        });
        const std::int64_t read = bytesReadByProcess() - readBefore;
        EXPECT_FALSE(made);
        ASSERT_FALSE(fractions.empty());
        EXPECT_LT(fractions.front(), vips::RowsProgress::wholeDecodeShare) << "stopped only once the decode was done";
        EXPECT_EQ(afterStop, 0) << "the decode went on after the stop";
        if (!c.readsFileFirst) {
            EXPECT_LT(read, static_cast<std::int64_t>(std::filesystem::file_size(dir / "photo") / 2))
                << "the file was read on after the stop";
        }
    }
}

// libheif aborts the whole process when a read fails once it has checked the file's
// size, so a stop must not cut a HEIC's reads: one asked between the file's header and its
// pixels lets the decode end as it would have.
TEST(PhotoImages, AStopDuringAHeicDecodeLetsItEnd) {
    TemporaryDirectory dir;
    testing::writeFile(dir / "grey.heic", testing::heicFixture());
    std::stop_source stop;
    const vips::SourcePtr source = vips::watchedFileSource(dir / "grey.heic", stop.get_token());
    ASSERT_TRUE(source);
    const vips::ImagePtr header = vips::openAnyHeader(source.get());
    ASSERT_TRUE(header);
    stop.request_stop();
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(header.get(), &size);
    EXPECT_NE(pixels, nullptr);
    g_free(pixels);
    vips_error_clear();
}

TEST(PhotoImages, JpegRoundTrip) {
    std::optional<Bitmap> bitmap = Bitmap::make(8, 4);
    ASSERT_TRUE(bitmap);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            reinterpret_cast<std::uint32_t*>(bitmap->pixels.get() + y * bitmap->stride)[x] =
                x < 4 ? 0xFFFF0000u : 0x00000000u;  // red, then transparent
        }
    }
    auto jpeg = PhotoImages::jpegData(*bitmap, 0.9);
    ASSERT_TRUE(jpeg);
    auto decoded = PhotoImages::image(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 8);
    EXPECT_TRUE(isRed(decoded->pixel(1, 1)));
    EXPECT_GT(decoded->pixel(7, 1) & 0xFF, 230u) << "transparent pixels land on white";
}

}  // namespace
}  // namespace lumograph
