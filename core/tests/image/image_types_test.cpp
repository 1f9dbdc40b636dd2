#include "lumograph/image/image_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_images.h"

namespace lumograph::ImageTypes {
namespace {

using testing::Bytes;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The image test decides on the extension alone, in any case; PDF, unknown and missing
// extensions fail, and a dot that only starts a hidden name is no extension.
TEST(ImageTypes, ImageTestByExtension) {
    struct Case {
        const char* name;
        bool image;
    };
    const Case cases[] = {
        {"IMG_0001.JPG", true},  {"a.jpeg", true},      {"b.HeIc", true},     {"c.png", true},
        {"d.tif", true},         {"e.tiff", true},      {"f.webp", true},     {"g.dng", true},
        {"h.psd", true},         {"archive.tar.jpg", true}, {"report.pdf", false}, {"REPORT.PDF", false},
        {"notes.txt", false},    {"README", false},     {"trailing.", false}, {".jpg", false},
        {"photo.jpg.txt", false}, {"photo.jpgx", false}, {"photo.JPEG ", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isImageFileName(c.name), c.image) << c.name;
}

// Each type has one preferred extension; PDF is a type, but not a picture.
TEST(ImageTypes, TypesOfExtensions) {
    struct Case {
        const char* extension;
        const char* identifier;
        const char* preferred;
    };
    const Case cases[] = {
        {"JPG", "public.jpeg", "jpg"}, {"jpeg", "public.jpeg", "jpg"}, {"Tif", "public.tiff", "tiff"},
        {"heic", "public.heic", "heic"}, {"hif", "public.heif", "heif"}, {"png", "public.png", "png"},
        {"pdf", "com.adobe.pdf", "pdf"},
    };
    for (const Case& c : cases) {
        std::optional<FileType> type = forExtension(c.extension);
        ASSERT_TRUE(type) << c.extension;
        EXPECT_EQ(type->identifier, c.identifier);
        EXPECT_EQ(type->preferredExtension, c.preferred);
        EXPECT_EQ(forIdentifier(c.identifier), type);
    }
    EXPECT_TRUE(forExtension("pdf")->pdf);
    EXPECT_FALSE(forExtension("pdf")->image);
    EXPECT_FALSE(forExtension(""));
    EXPECT_FALSE(forExtension("txt"));
    EXPECT_FALSE(forIdentifier("public.data"));
}

// Every extension offered to a file dialog passes the image test; PDF is never offered.
TEST(ImageTypes, ImageExtensionsPassTheTest) {
    const std::vector<std::string_view> extensions = imageExtensions();
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), "heic"), extensions.end());
    EXPECT_EQ(std::find(extensions.begin(), extensions.end(), "pdf"), extensions.end());
    for (std::string_view extension : extensions) EXPECT_TRUE(isImageFileName("a." + std::string(extension))) << extension;
}

TEST(ImageTypes, ExtensionOfNames) {
    EXPECT_EQ(extension("IMG_0001.JPG"), "JPG");
    EXPECT_EQ(extension("archive.tar.gz"), "gz");
    EXPECT_EQ(extension("README"), "");
    EXPECT_EQ(extension(".hidden"), "");
    EXPECT_EQ(extension("name."), "");
}

// Bytes are known by their signature, from images libvips really wrote.
TEST(ImageTypes, TypeOfEncodedImages) {
    struct Case {
        const char* suffix;
        const char* preferred;
    };
    for (const Case& c : {Case{".jpg", "jpg"}, Case{".png", "png"}, Case{".tif", "tiff"}, Case{".webp", "webp"}}) {
        std::optional<Bytes> bytes = testing::encodedImage(c.suffix, 8, 6);
        ASSERT_TRUE(bytes) << c.suffix;
        std::optional<FileType> type = ofBytes(*bytes);
        ASSERT_TRUE(type) << c.suffix;
        EXPECT_EQ(type->preferredExtension, c.preferred);
        EXPECT_TRUE(type->image);
    }
    std::optional<FileType> heic = ofBytes(testing::heicFixture());
    ASSERT_TRUE(heic);
    EXPECT_EQ(heic->preferredExtension, "heic");
}

// Brands of an ISO media file decide between HEIC, HEIF and AVIF; other bytes are no type.
TEST(ImageTypes, TypeOfSignatures) {
    auto ftyp = [](std::string_view brands) {
        std::string box = std::string("\0\0\0", 3) + static_cast<char>(8 + brands.size()) + "ftyp" + std::string(brands);
        return bytesOf(box);
    };
    EXPECT_EQ(ofBytes(ftyp(std::string("mif1") + std::string(4, '\0') + "mif1heic"))->preferredExtension, "heic");
    EXPECT_EQ(ofBytes(ftyp(std::string("avif") + std::string(4, '\0') + "mif1"))->preferredExtension, "avif");
    EXPECT_EQ(ofBytes(ftyp(std::string("mif1") + std::string(4, '\0') + "miaf"))->preferredExtension, "heif");
    EXPECT_FALSE(ofBytes(ftyp(std::string("isom") + std::string(4, '\0') + "mp41")));
    EXPECT_EQ(ofBytes(bytesOf("GIF89a\x01\x00"))->preferredExtension, "gif");
    EXPECT_EQ(ofBytes(bytesOf("%PDF-1.7\n"))->identifier, "com.adobe.pdf");
    EXPECT_FALSE(ofBytes(bytesOf("")));
    EXPECT_FALSE(ofBytes(bytesOf("\xFF\xD8")));  // too short for the JPEG signature
    EXPECT_FALSE(ofBytes(bytesOf("not an image at all")));
    // A box that claims to be shorter than its own header names nothing.
    EXPECT_FALSE(ofBytes(bytesOf(std::string("\0\0\0\x04" "ftypheic", 12) + std::string(8, '\0'))));
}

}  // namespace
}  // namespace lumograph::ImageTypes
