// Files that are named as pictures and are none (empty, one byte, cut short, text, a FIFO,
// a device), and files that shrink while they are read, through every way a photo file
// is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <stop_token>
#include <string>

#include "lumograph/base/file_bytes.h"
#include "lumograph/image/pdf_pictures.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/metadata/photo_metadata.h"
#include "support/test_images.h"
#include "vips/image_header.h"
#include "vips/picture_steps.h"
#include "vips/watched_source.h"

namespace lumograph {
namespace {

using testing::Bytes;
using testing::TemporaryDirectory;

// A JPEG that ends before its frame header: nothing in it says how large the picture is.
Bytes jpegCutBeforeItsFrame() {
    Bytes jpeg = testing::encodedImage(".jpg", 40, 30).value_or(Bytes{});
    for (std::size_t at = 2; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
            jpeg.resize(at);
            return jpeg;
        }
    }
    return {};
}

struct OddFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};

const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> files = {
        {"empty.jpg", [](const auto& file) { testing::writeFile(file, Bytes{}); }},
        {"empty.png", [](const auto& file) { testing::writeFile(file, Bytes{}); }},
        {"empty.heic", [](const auto& file) { testing::writeFile(file, Bytes{}); }},
        {"one-byte.jpg", [](const auto& file) { testing::writeFile(file, Bytes{0xFF}); }},
        {"cut.jpg", [](const auto& file) { testing::writeFile(file, jpegCutBeforeItsFrame()); }},
        {"cut.heic",
         [](const auto& file) {
             Bytes heic = testing::heicFixture();
             heic.resize(heic.size() / 2);
             testing::writeFile(file, heic);
         }},
        {"notes.png", [](const auto& file) { testing::writeFile(file, std::string_view("just some text\n")); }},
        {"fifo.jpg", [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"zero.jpg", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); }},
    };
    return files;
}

// Every way the application reads a photo file (or its bytes); each says whether anything
// came of it.
struct Reader {
    const char* name;
    std::function<bool(const std::filesystem::path&)> read;
};

const std::vector<Reader>& readers() {
    static const std::stop_source stop;
    static const std::vector<Reader> all = {
        {"thumbnail", [](const auto& file) { return PhotoImages::thumbnail(file, 400).has_value(); }},
        {"thumbnail under a stop",
         [](const auto& file) { return PhotoImages::thumbnail(file, 400, stop.get_token()).has_value(); }},
        {"picture at full size", [](const auto& file) { return PhotoImages::thumbnail(file, 5000).has_value(); }},
        {"PDF picture", [](const auto& file) { return PhotoImages::pdfImage(file, 400, 0.8).has_value(); }},
        {"PDF picture under a stop",
         [](const auto& file) { return PhotoImages::pdfImage(file, 400, 0.8, stop.get_token()).has_value(); }},
        {"both PDF pictures",
         [](const auto& file) { return PhotoImages::pdfPictures(file, 800, 0.8, 40, 0.7).has_value(); }},
        {"why unreadable",
         [](const auto& file) { return PhotoImages::whyUnreadable(file) != PhotoImages::Unreadable{}; }},
        {"oriented size", [](const auto& file) { return PhotoImages::orientedPixelSize(file).has_value(); }},
        {"header", [](const auto& file) { return vips::readImageHeader(file).has_value(); }},
        {"metadata", [](const auto& file) { return PhotoMetadata::read(file).has_value(); }},
        {"bytes' thumbnail",
         [](const auto& file) {
             return PhotoImages::thumbnail(files::readAll(file).value_or(Bytes{}), 400).has_value();
         }},
        {"bytes' picture",
         [](const auto& file) { return PhotoImages::image(files::readAll(file).value_or(Bytes{})).has_value(); }},
        {"bytes' metadata",
         [](const auto& file) { return PhotoMetadata::read(files::readAll(file).value_or(Bytes{})).has_value(); }},
    };
    return all;
}

// An empty file took the process down through a libvips assertion wherever it was read;
// a FIFO or a device must not block. Each is no picture, whichever way it is read.
TEST(OddFiles, AreNoPictureWhereverTheyAreRead) {
    TemporaryDirectory dir;
    for (const OddFile& odd : oddFiles()) {
        SCOPED_TRACE(odd.name);
        odd.make(dir / odd.name);
        for (const Reader& reader : readers()) EXPECT_FALSE(reader.read(dir / odd.name)) << reader.name;
    }
}

// Whether libvips computes the picture's pixels, as every decode has it do.
bool decodes(VipsImage* picture) {
    if (picture == nullptr) return false;
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(picture, &size);
    vips_error_clear();
    g_free(pixels);
    return pixels != nullptr;
}

// A file that shrinks once its source is made, before anything was read or once its
// header was: emptied, it took the process down as an empty file did, and cut short once
// libvips had mapped it, by a SIGBUS; a HEIF file cut short took it down in libheif. It
// reads as the file now cut short (an emptied one as no picture); a HEIF file, whose reads
// must never fail, as it was.
TEST(OddFiles, AFileThatShrinksWhileItIsRead) {
    struct Format {
        const char* suffix;
        Bytes bytes;
    };
    const std::vector<Format> formats = {
        {".jpg", testing::encodedImage(".jpg", 64, 48).value_or(Bytes{})},
        {".png", testing::encodedImage(".png", 64, 48).value_or(Bytes{})},
        {".webp", testing::encodedImage(".webp", 64, 48).value_or(Bytes{})},
        {".heic", testing::heicFixture()},
    };
    TemporaryDirectory dir;
    for (const Format& format : formats) {
        ASSERT_GT(format.bytes.size(), 64u) << format.suffix;
        const bool heif = format.suffix == std::string_view(".heic");
        for (const bool afterHeader : {false, true}) {
            for (const std::size_t left : {std::size_t{0}, format.bytes.size() / 2}) {
                SCOPED_TRACE(std::string(format.suffix) + (afterHeader ? ", after the header, " : ", at once, ") +
                             std::to_string(left) + " bytes left");
                const std::filesystem::path file = dir / ("picture" + std::string(format.suffix));
                testing::writeFile(file, format.bytes);
                const vips::SourcePtr source = vips::openFileSource(file);
                ASSERT_TRUE(source);
                vips::ImagePtr picture;
                std::optional<DecodeBudget::Lease> lease;
                if (afterHeader) {
                    picture = vips::openAnyHeader(source.get());
                    ASSERT_TRUE(picture);
                    std::filesystem::resize_file(file, left);
                } else {
                    std::filesystem::resize_file(file, left);
                    picture = vips::thumbnailOf(source.get(), 32, lease);
                }
                const bool made = decodes(picture.get());
                if (heif) {
                    EXPECT_TRUE(made);
                } else if (left == 0 && !afterHeader) {
                    EXPECT_FALSE(made);
                }
            }
        }
    }
}

}  // namespace
}  // namespace lumograph
