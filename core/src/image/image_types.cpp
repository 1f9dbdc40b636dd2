/*
 * Ties file name extensions, type identifiers and leading bytes to one table of file types.
 * Extensions and identifiers are looked up in the table directly; leading bytes are first matched
 * to an identifier, which then goes through the same table. Some types, such as ICO and PSD, have
 * no signature here and are known by extension alone.
 */
#include "lumograph/image/image_types.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lumograph::ImageTypes {
namespace {

// One type with its extensions; slots left over in the array are empty views, which the loops over
// it must skip.
struct Entry {
    FileType type;
    // The extensions naming the type, lower case; the preferred one among them.
    std::array<std::string_view, 4> extensions;
};

constexpr FileType picture(std::string_view identifier, std::string_view preferred) {
    return FileType{identifier, preferred, true, false};
}

// Lookups return the first match, so an extension or identifier should stand in one entry only. An
// identifier that ofBytes() can produce needs its entry here, or the recognized bytes come back as
// no type.
constexpr std::array table{
    Entry{picture("public.jpeg", "jpg"), {"jpg", "jpeg", "jpe", "jfif"}},
    Entry{picture("public.png", "png"), {"png"}},
    Entry{picture("public.heic", "heic"), {"heic"}},
    Entry{picture("public.heif", "heif"), {"heif", "hif"}},
    Entry{picture("public.avif", "avif"), {"avif"}},
    Entry{picture("public.tiff", "tiff"), {"tiff", "tif"}},
    Entry{picture("com.compuserve.gif", "gif"), {"gif"}},
    Entry{picture("com.microsoft.bmp", "bmp"), {"bmp", "dib"}},
    Entry{picture("org.webmproject.webp", "webp"), {"webp"}},
    Entry{picture("public.jpeg-2000", "jp2"), {"jp2", "j2k", "jpf", "jpx"}},
    Entry{picture("com.microsoft.ico", "ico"), {"ico"}},
    Entry{picture("com.adobe.photoshop-image", "psd"), {"psd"}},
    Entry{picture("com.truevision.tga-image", "tga"), {"tga"}},
    Entry{picture("com.adobe.raw-image", "dng"), {"dng"}},
    Entry{picture("com.canon.cr2-raw-image", "cr2"), {"cr2"}},
    Entry{picture("com.canon.cr3-raw-image", "cr3"), {"cr3"}},
    Entry{picture("com.nikon.raw-image", "nef"), {"nef"}},
    Entry{picture("com.sony.arw-raw-image", "arw"), {"arw"}},
    Entry{picture("com.olympus.raw-image", "orf"), {"orf"}},
    Entry{picture("com.panasonic.rw2-raw-image", "rw2"), {"rw2"}},
    Entry{picture("com.fuji.raw-image", "raf"), {"raf"}},
    Entry{FileType{"com.adobe.pdf", "pdf", false, true}, {"pdf"}},
};

// ASCII-only lower case: every extension of the table is ASCII, so a name with other
// letters matches none whatever their case.
bool equalsLowerASCII(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Only `text` is folded, so `lower` must already be lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view signature) {
    // The length test comes first, so a file shorter than the signature is a plain mismatch and
    // memcmp stays inside the bytes.
    return bytes.size() >= offset + signature.size() &&
           std::memcmp(bytes.data() + offset, signature.data(), signature.size()) == 0;
}

// The caller guarantees four bytes from `offset`. Widening each byte to unsigned before the shift
// keeps a high first byte out of a sign bit.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
           (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

// The type named by the brands of an ISO media "ftyp" box (HEIC, HEIF, AVIF), or none.
std::optional<std::string_view> isoMediaType(std::span<const std::uint8_t> bytes) {
    // Sixteen bytes hold the box size, "ftyp", the major brand and the minor version.
    if (bytes.size() < 16 || !startsWith(bytes, 4, "ftyp")) return std::nullopt;
    const std::uint32_t boxSize = bigEndian32(bytes, 0);
    // Also turns away the sizes 0 and 1, which ISO media files use with special meanings.
    if (boxSize < 16) return std::nullopt;
    // The bytes may be just the beginning of a file, so the box can claim to reach past them;
    // brands beyond the end are not looked at.
    const std::size_t end = std::min<std::size_t>(boxSize, bytes.size());
    // The major brand, then the compatible brands (after the minor version). A specific
    // brand (HEIC, AVIF) outranks the generic HEIF one wherever it stands; among specific
    // brands the first wins.
    std::optional<std::string_view> found;
    // From the major brand at 8 the step is 8, which jumps over the minor version at 12; after
    // that brands follow every 4 bytes. A box of 24 bytes is read at 8, 16 and 20.
    for (std::size_t offset = 8; offset + 4 <= end; offset += offset == 8 ? 8 : 4) {
        const std::string_view brand(reinterpret_cast<const char*>(bytes.data() + offset), 4);
        std::optional<std::string_view> type;
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
            brand == "hevx" || brand == "hevm" || brand == "hevs") {
            type = "public.heic";
        } else if (brand == "avif" || brand == "avis") {
            type = "public.avif";
        } else if (brand == "mif1" || brand == "msf1") {
            type = "public.heif";
        }
        if (!type) continue;
        if (*type != "public.heif") return type;
        // The generic brand is only remembered, so the search goes on: "mif1" at 8 and "heic" at
        // 20 give public.heic, while "mif1" with no specific brand gives public.heif.
        if (!found) found = type;
    }
    return found;
}

}  // namespace

// Takes the extension without its dot, in either case.
std::optional<FileType> forExtension(std::string_view extension) {
    for (const Entry& entry : table) {
        for (std::string_view known : entry.extensions) {
            // Without the test for empty slots, a name with no extension would match the first
            // entry that has one.
            if (!known.empty() && equalsLowerASCII(extension, known)) return entry.type;
        }
    }
    return std::nullopt;
}

std::optional<FileType> forIdentifier(std::string_view identifier) {
    for (const Entry& entry : table) {
        if (entry.type.identifier == identifier) return entry.type;
    }
    return std::nullopt;
}

// Expects a bare name, since a dot in a folder's name would be taken for the extension's.
// "a.b.JPG" gives "JPG"; "name", "name." and ".jpg" give an empty view, the last because a leading
// dot marks a hidden file.
std::string_view extension(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return fileName.substr(dot + 1);
}

// Judges by the name alone, without opening the file; a PDF has a type but is not an image here.
bool isImageFileName(std::string_view fileName) {
    const std::optional<FileType> type = forExtension(extension(fileName));
    return type && type->image && !type->pdf;
}

// The views point into the constant table, so they stay valid for the whole run.
std::vector<std::string_view> imageExtensions() {
    std::vector<std::string_view> extensions;
    for (const Entry& entry : table) {
        if (!entry.type.image || entry.type.pdf) continue;
        for (std::string_view known : entry.extensions) {
            if (!known.empty()) extensions.push_back(known);
        }
    }
    return extensions;
}

// Signatures are tried from the start of the data, and bytes too short for one simply fail it.
// Those holding zero bytes are given with their length, since a plain literal would end at the
// first zero. "BM" is so short that a minimum size is asked for as well. Raw formats built on
// TIFF, such as DNG, come back as public.tiff, so telling them apart takes the extension.
std::optional<FileType> ofBytes(std::span<const std::uint8_t> bytes) {
    std::optional<std::string_view> identifier;
    if (startsWith(bytes, 0, "\xFF\xD8\xFF")) {
        identifier = "public.jpeg";
    } else if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n")) {
        identifier = "public.png";
    } else if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a")) {
        identifier = "com.compuserve.gif";
    } else if (startsWith(bytes, 0, std::string_view("II*\0", 4)) || startsWith(bytes, 0, std::string_view("MM\0*", 4))) {
        identifier = "public.tiff";
    } else if (startsWith(bytes, 0, "BM") && bytes.size() >= 26) {
        identifier = "com.microsoft.bmp";
    } else if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) {
        identifier = "org.webmproject.webp";
    } else if (startsWith(bytes, 0, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
               startsWith(bytes, 0, "\xFF\x4F\xFF\x51")) {
        identifier = "public.jpeg-2000";
    } else if (startsWith(bytes, 0, "%PDF-")) {
        identifier = "com.adobe.pdf";
    } else {
        // Comes last because its mark stands at byte 4, behind a box size that varies.
        identifier = isoMediaType(bytes);
    }
    if (!identifier) return std::nullopt;
    return forIdentifier(*identifier);
}

}  // namespace lumograph::ImageTypes
