/*
 * Takes a picture from an opened source to 8-bit sRGB rows or JPEG bytes. A header is opened
 * first, and its size, loader and interlacing decide whether the picture is accepted, how far it
 * shrinks while loading and how much memory must be leased. Thumbnails and colour conversions only
 * build a libvips pipeline in many cases, so decoding can happen as late as the row pass or the
 * save. The caller's source and lease must therefore outlive the images made from them. Failures
 * clear libvips' error buffer and come back as null, nullopt or false.
 */
#include "vips/picture_steps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "jpeg/jpeg_encoder.h"
#include "lumograph/base/file_bytes.h"
#include "lumograph/image/photo_images.h"

namespace lumograph::vips {
namespace {

// The description text of an ICC profile, from its 'desc' tag (ICC v2 text or v4 mluc).
std::string profileDescription(const std::uint8_t* data, std::size_t size) {
    // Reads a big-endian number. A read past the end gives 0, so a profile cut before its tag
    // count has no tags.
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        if (at + 4 > size) return 0;
        return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
               (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
    };
    // An ICC profile has a 128-byte header, then the tag count, then 12-byte entries from byte
    // 132: signature, offset, length. The second entry is thus at 144. The cap of 256 bounds the
    // loop when the count is corrupt.
    const std::uint32_t count = u32(128);
    for (std::uint32_t i = 0; i < count && i < 256; ++i) {
        const std::size_t entry = 132 + static_cast<std::size_t>(i) * 12;
        if (entry + 12 > size) break;
        if (std::memcmp(data + entry, "desc", 4) != 0) continue;
        const std::size_t offset = u32(entry + 4);
        const std::size_t length = u32(entry + 8);
        // At least 12 bytes are needed here, or the subtraction of 12 below would wrap round.
        if (offset + length > size || length < 12) return {};
        const std::uint8_t* tag = data + offset;
        if (std::memcmp(tag, "desc", 4) == 0) {
            const std::size_t textLength = std::min<std::size_t>(u32(offset + 8), length - 12);
            return std::string(reinterpret_cast<const char*>(tag + 12), textLength);
        }
        if (std::memcmp(tag, "mluc", 4) == 0 && length >= 28) {
            // The first record's UTF-16BE text; keep its ASCII characters.
            const std::size_t textLength = u32(offset + 20);
            // Both the text offset and the loop's bound count from the start of the tag, not of
            // the profile. The bytes 00 73 00 52 give "sR"; a unit with a non-zero high byte is
            // dropped.
            const std::size_t textOffset = u32(offset + 24);
            std::string text;
            for (std::size_t k = 0; k + 1 < textLength && textOffset + k + 1 < length; k += 2) {
                if (tag[textOffset + k] == 0) text.push_back(static_cast<char>(tag[textOffset + k + 1]));
            }
            return text;
        }
        return {};
    }
    return {};
}

// Lets a failing step clean up and return in one statement; libvips would otherwise keep adding
// messages to its error buffer.
ImagePtr failed() {
    vips_error_clear();
    return nullptr;
}

}  // namespace

SourcePtr openFileSource(const std::filesystem::path& file, std::stop_token stop) {
    // Only regular files: opening a FIFO would wait for a writer, a device might never end.
    if (!files::isRegularFile(file)) return nullptr;
    return watchedFileSource(file, std::move(stop));
}

namespace {

// Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than a 32-bit int holds.
std::int64_t pixelsOf(VipsImage* image) {
    return static_cast<std::int64_t>(vips_image_get_width(image)) * vips_image_get_height(image);
}

// With `shrinkable`, a picture over the pixel limit still passes if its loader can reduce it or
// stream it; without, the limit applies to the stored size, as every pixel will be decoded.
ImagePtr openHeader(VipsSource* source, bool shrinkable) {
    ImagePtr image = openAnyHeader(source);
    if (!image) return nullptr;
    const std::int64_t pixels = pixelsOf(image.get());
    if (pixels <= 0) return nullptr;
    if (shrinkable ? tooLargeToDraw(image.get()) : pixels > PhotoImages::maximumPixels) return nullptr;
    return image;
}

}  // namespace

// Applies no size limit, so whyUnreadable() can still report the dimensions of a picture that the
// two functions below refuse.
ImagePtr openAnyHeader(VipsSource* source) {
    if (source == nullptr) return nullptr;
    ImagePtr image(vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!image) return failed();
    return image;
}

ImagePtr openPictureHeader(VipsSource* source) { return openHeader(source, false); }

ImagePtr openShrinkableHeader(VipsSource* source) { return openHeader(source, true); }

bool tooLargeToDraw(VipsImage* header) {
    return pixelsOf(header) > PhotoImages::maximumPixels && !shrinksWhileLoading(header);
}

// Progressive JPEGs and interlaced PNGs are refused because their rows are complete only after the
// whole picture has been held in memory. A flag that is present but unreadable counts as set.
bool shrinksWhileLoading(VipsImage* header) {
    const std::string_view loader = loaderName(header);
    const bool jpeg = loader.starts_with("jpegload");
    if (!jpeg && !loader.starts_with("pngload")) return false;
    // Both loaders mark a progressive JPEG and an interlaced PNG so.
    int interlaced = 0;
    if (vips_image_get_typeof(header, "interlaced") != 0 &&
        (vips_image_get_int(header, "interlaced", &interlaced) != 0 || interlaced != 0)) {
        return false;
    }
    // A JPEG can load at an eighth of each side, 1/64 of its pixels: 8000 x 8000 counts as
    // 1,000,000. A PNG has no such reduction and counts in full.
    return pixelsOf(header) / (jpeg ? 64 : 1) <= PhotoImages::maximumShrinkingPixels;
}

// Estimates the memory of a decode that must hold the whole picture; 0 means that no lease is
// needed.
std::int64_t wholeDecodeBytes(VipsImage* header) {
    if (shrinksWhileLoading(header)) return 0;
    const std::int64_t pixels = pixelsOf(header);
    const int bands = std::max(vips_image_get_bands(header), 1);
    if (loaderName(header).starts_with("jpegload")) {
        // libjpeg keeps a 16-bit coefficient for every sample, colour at its stored
        // (often halved) resolution.
        const char* subsample = nullptr;
        // Samples per pixel are kept in quarters to stay in integers. Three bands at 4:2:0 give 4
        // + 2 = 6, or 1.5 samples; at 4:2:2 they give 8, or 2 samples; otherwise 12, or 3 samples.
        std::int64_t samplesTimesFour = std::int64_t{bands} * 4;
        if (vips_image_get_typeof(header, "jpeg-chroma-subsample") != 0 &&
            vips_image_get_string(header, "jpeg-chroma-subsample", &subsample) == 0 && subsample != nullptr) {
            const std::string_view kind = subsample;
            if (kind == "4:2:0") samplesTimesFour = 4 + (bands - 1);
            if (kind == "4:2:2") samplesTimesFour = 4 + (bands - 1) * 2;
        }
        // For 4000 x 3000 at 4:2:0 this is 12,000,000 * 6 / 4 * 2 = 36,000,000 bytes, and the
        // added eighth makes 40,500,000.
        const std::int64_t bytes = pixels * samplesTimesFour / 4 * 2;
        return bytes + bytes / 8;
    }
    const std::int64_t bytes = pixels * bands * static_cast<std::int64_t>(vips_format_sizeof(vips_image_get_format(header)));
    return bytes + bytes / 8;
}

// True with an empty `lease` means that none was needed, which callers tell apart with
// has_value(). A lease already held is kept, so a caller may take it before its own check and pass
// it on to thumbnailOf() without acquiring twice.
bool leaseWholeDecode(VipsImage* header, std::optional<DecodeBudget::Lease>& lease, std::stop_token stop) {
    if (lease) return true;
    const std::int64_t bytes = wholeDecodeBytes(header);
    if (bytes <= 0) return true;
    lease = DecodeBudget::shared().acquire(bytes, std::move(stop));
    return lease.has_value();
}

// The view points into the image's own metadata, so it must not be used after the image is
// released. It is empty when no loader is recorded, which matches none of the prefixes tested
// here.
std::string_view loaderName(VipsImage* image) {
    const char* loader = nullptr;
    if (vips_image_get_typeof(image, VIPS_META_LOADER) == 0 ||
        vips_image_get_string(image, VIPS_META_LOADER, &loader) != 0 || loader == nullptr) {
        return {};
    }
    return loader;
}

// A missing or unreadable tag counts as 1, upright.
int orientation(VipsImage* image) {
    int value = 1;
    if (vips_image_get_typeof(image, VIPS_META_ORIENTATION) == 0 ||
        vips_image_get_int(image, VIPS_META_ORIENTATION, &value) != 0) {
        return 1;
    }
    return value;
}

// No profile counts as sRGB, an unreadable one does not. Otherwise the description decides: "sRGB
// IEC61966-2.1" passes, "Display P3" does not.
bool hasSRGBColours(VipsImage* image) {
    if (vips_image_get_typeof(image, VIPS_META_ICC_NAME) == 0) return true;
    const void* data = nullptr;
    std::size_t size = 0;
    if (vips_image_get_blob(image, VIPS_META_ICC_NAME, &data, &size) != 0 || data == nullptr) return false;
    return profileDescription(static_cast<const std::uint8_t*>(data), size).find("sRGB") != std::string::npos;
}

// A file used whole gets no turning, colour conversion or shrinking, so it must need none of them.
// Three bands rule out grey and CMYK JPEGs.
bool canGoInWhole(VipsImage* header, int maxPixel) {
    const int width = vips_image_get_width(header);
    const int height = vips_image_get_height(header);
    // The size asked comes from the stored report, which may not match the file: the file's
    // own size must be one a picture may be drawn at too.
    return loaderName(header).starts_with("jpegload") && orientation(header) == 1 &&
           vips_image_get_bands(header) == 3 && hasSRGBColours(header) &&
           std::max(width, height) <= std::min<std::int64_t>(maxPixel, PhotoImages::largestDrawnSide(width, height));
}

// Fits the picture into a square of `maxPixel` without enlarging it. The result may compute its
// pixels only after this returns, which is why the lease belongs to the caller.
ImagePtr thumbnailOf(VipsSource* source, int maxPixel, std::optional<DecodeBudget::Lease>& lease,
                     std::stop_token stop, CutShort cutShort) {
    ImagePtr header = openShrinkableHeader(source);
    if (!header || !leaseWholeDecode(header.get(), lease, std::move(stop))) return nullptr;
    const int size = static_cast<int>(std::min<std::int64_t>(
        std::max(maxPixel, 1),
        PhotoImages::largestDrawnSide(vips_image_get_width(header.get()), vips_image_get_height(header.get()))));
    VipsImage* out = nullptr;
    int status = 0;
    const std::int64_t pixels = pixelsOf(header.get());
    const bool failCutShort = cutShort == CutShort::fail;
    if (loaderName(header.get()).starts_with("heifload")) {
        // libheif fails on a file that ends early whatever it is asked.
        status = vips_thumbnail_image(header.get(), &out, size, "height", size, "size", VIPS_SIZE_DOWN, nullptr);
    } else if (loaderName(header.get()).starts_with("jpegload") && pixels > PhotoImages::maximumPixels) {
        // libvips' thumbnail leaves a factor of two for its last step, and so may decode a
        // giant JPEG at half or even full size. It is loaded at the smallest eighth,
        // quarter or half that still holds the size asked (and no more than the pixels a
        // shrinking load may decode), then made smaller.
        const std::int64_t longSide =
            std::max(vips_image_get_width(header.get()), vips_image_get_height(header.get()));
        // For a long side of 30000 and a size of 4000, 30000 / 8 = 3750 is too small, so the
        // factor becomes 4, giving 7500.
        int shrink = 8;
        while (shrink > 1 && longSide / shrink < size) shrink /= 2;
        // The pixel limit wins over the size asked, so the result may come out smaller. Stopping
        // at 8 is enough: openShrinkableHeader() has already checked the count at 1/64.
        while (shrink < 8 && pixels / (std::int64_t{shrink} * shrink) > PhotoImages::maximumShrinkingPixels) {
            shrink *= 2;
        }
        // The header image reads from the same source, so it is released before a second loader
        // starts there; the sizes needed later were copied out above.
        header.reset();
        VipsImage* loaded = nullptr;
        if (vips_jpegload_source(source, &loaded, "shrink", shrink, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                 failCutShort ? VIPS_FAIL_ON_TRUNCATED : VIPS_FAIL_ON_NONE, nullptr) != 0) {
            return failed();
        }
        ImagePtr shrunk(loaded);
        // `shrunk` drops its reference at the end of this block, but the output holds its own on
        // the input it will read from.
        status = vips_thumbnail_image(shrunk.get(), &out, size, "height", size, "size", VIPS_SIZE_DOWN, nullptr);
    } else if (failCutShort) {
        header.reset();
        // The loader is picked inside the call, so its option has to travel as text.
        status = vips_thumbnail_source(source, &out, size, "height", size, "size", VIPS_SIZE_DOWN, "option_string",
                                       "fail_on=truncated", nullptr);
    } else {
        header.reset();
        status = vips_thumbnail_source(source, &out, size, "height", size, "size", VIPS_SIZE_DOWN, nullptr);
    }
    // Owned before the status is looked at, so an output left by a failed call is released too.
    ImagePtr thumbnail(out);
    if (status != 0 || !thumbnail) return failed();
    return thumbnail;
}

// Gives 8-bit sRGB with three bands, or four when there is alpha. Each output is owned before
// `out` is reused for the next step.
ImagePtr toSRGBWithAlpha(VipsImage* image) {
    VipsImage* out = nullptr;
    if (vips_colourspace(image, &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return failed();
    ImagePtr srgb(out);
    if (vips_cast_uchar(srgb.get(), &out, nullptr) != 0) return failed();
    ImagePtr result(out);
    const int bands = vips_image_get_bands(result.get());
    // Bands beyond the fourth are dropped. With fewer than three the extraction fails, and the
    // result is null.
    if (bands != 3 && bands != 4) {
        if (vips_extract_band(result.get(), &out, 0, "n", bands > 4 ? 4 : 3, nullptr) != 0) return failed();
        result.reset(out);
    }
    return result;
}

ImagePtr toSRGBOnWhite(VipsImage* image) {
    ImagePtr result = toSRGBWithAlpha(image);
    if (!result) return nullptr;
    if (vips_image_get_bands(result.get()) == 4) {
        // JPEG has no alpha: composite on white, as the page behind it is.
        VipsImage* out = nullptr;
        // This reference to the array is released whether or not the flatten succeeds. Flattening
        // also removes the alpha band, leaving three: fully transparent pixels become 255, 255,
        // 255.
        VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
        const int status = vips_flatten(result.get(), &out, "background", white, nullptr);
        vips_area_unref(VIPS_AREA(white));
        if (status != 0) return failed();
        result.reset(out);
    }
    return result;
}

// Pulls the image through its pipeline, which is what runs a pending decode. False covers a decode
// error as well as a callback that returned false, so callers that care about a stop must ask
// their token. `target` can live on the stack because the sink returns only when writing has
// ended.
bool forEachRows(VipsImage* image, const RowsArrived& rows) {
    if (vips_image_get_format(image) != VIPS_FORMAT_UCHAR) return false;
    struct Target {
        int width;
        const RowsArrived& rows;
    };
    Target target{vips_image_get_width(image), rows};
    // libvips calls this on one thread at a time, with whole rows in order.
    auto write = [](VipsRegion* region, VipsRect* area, void* a) -> int {
        auto* t = static_cast<Target*>(a);
        if (area->left != 0 || area->width != t->width) return -1;
        // Rows in a region may be further apart than width times bands, so the callback must step
        // by this stride.
        const auto stride = static_cast<std::ptrdiff_t>(VIPS_REGION_LSKIP(region));
        return t->rows(VIPS_REGION_ADDR(region, 0, area->top), stride, area->height) ? 0 : -1;
    };
    if (vips_sink_disc(image, write, &target) != 0) {
        vips_error_clear();
        return false;
    }
    return true;
}

// Encodes in a single libvips call, without progress or a stop. A quality of 0.85 becomes 85, and
// 0 is raised to 1, the lowest that the saver takes.
std::optional<std::vector<std::uint8_t>> jpegBytes(VipsImage* image, double quality) {
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    void* buffer = nullptr;
    std::size_t length = 0;
    const gboolean optimise =
        jpeg::optimisesCoding(vips_image_get_width(image), vips_image_get_height(image), quality) ? TRUE : FALSE;
    if (vips_jpegsave_buffer(image, &buffer, &length, "Q", q, "strip", TRUE, "optimize_coding", optimise, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    // libvips allocated the buffer with GLib, so it is copied and then freed with g_free.
    g_free(buffer);
    return bytes;
}

// Encodes each band of rows as it is computed, so a stop is noticed between bands. Progress moves
// only after the encoder has accepted the rows, and a pass that fails or is stopped discards the
// partial JPEG with the encoder.
std::optional<std::vector<std::uint8_t>> jpegOfRows(VipsImage* image, double quality, const std::stop_token& stop,
                                                    RowsProgress& progress) {
    if (vips_image_get_bands(image) != 3) return std::nullopt;
    std::unique_ptr<jpeg::Encoder> encoder =
        jpeg::Encoder::start(vips_image_get_width(image), vips_image_get_height(image), quality);
    if (!encoder || !forEachRows(image, [&](const std::uint8_t* rows, std::ptrdiff_t stride, int count) {
            if (stop.stop_requested() || !encoder->addRows(rows, stride, count)) return false;
            progress.arrived(count);
            return true;
        })) {
        return std::nullopt;
    }
    return encoder->finish();
}

}  // namespace lumograph::vips
