// PhotoImages on libvips: loading, thumbnails, colour conversion and JPEG encoding.
#include "lumograph/image/photo_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "image/premultiplied.h"
#include "lumograph/base/file_bytes.h"
#include "lumograph/metadata/photo_metadata.h"
#include "vips/image_header.h"
#include "vips/jpeg_check.h"
#include "vips/picture_steps.h"
#include "vips/rows_progress.h"
#include "vips/vips_runtime.h"

namespace lumograph::PhotoImages {
namespace {

using vips::ImagePtr;
using vips::SourcePtr;

SourcePtr memorySource(std::span<const std::uint8_t> data) {
    if (data.empty() || !vips::vipsStarted()) return nullptr;
    return SourcePtr(vips_source_new_from_memory(data.data(), data.size()));
}

std::optional<Bitmap> toBitmap(VipsImage* in, const std::stop_token& stop = {}) {
    ImagePtr srgb = vips::toSRGBWithAlpha(in);
    if (!srgb) return std::nullopt;
    std::size_t size = 0;
    void* memory = nullptr;
    {
        // libvips looks at the flag between tiles and then fails the write.
        std::stop_callback kill(stop, [image = srgb.get()] { vips_image_set_kill(image, TRUE); });
        memory = vips_image_write_to_memory(srgb.get(), &size);
    }
    if (memory == nullptr) {
        vips_error_clear();
        return std::nullopt;
    }
    std::unique_ptr<std::uint8_t, decltype(&g_free)> pixels(static_cast<std::uint8_t*>(memory), &g_free);
    const int width = vips_image_get_width(srgb.get());
    const int height = vips_image_get_height(srgb.get());
    const int bands = vips_image_get_bands(srgb.get());
    std::optional<Bitmap> bitmap = Bitmap::make(width, height);
    if (!bitmap || size < static_cast<std::size_t>(width) * height * bands) return std::nullopt;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = pixels.get() + static_cast<std::size_t>(y) * width * bands;
        auto* to = reinterpret_cast<std::uint32_t*>(bitmap->pixels.get() + y * bitmap->stride);
        for (int x = 0; x < width; ++x, from += bands) {
            to[x] = premultipliedPixel(bands == 4 ? from[3] : 255, from[0], from[1], from[2]);
        }
    }
    return bitmap;
}

// The bitmap as an 8-bit sRGB image, alpha composited on white (JPEG has none).
ImagePtr fromBitmapOnWhite(const Bitmap& bitmap) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bitmap.width) * bitmap.height * 3);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint32_t p = bitmap.pixel(x, y);
            const std::uint32_t a = p >> 24;
            std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * bitmap.width + x) * 3];
            // Premultiplied colour over white: c + (255 - a).
            out[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(((p >> 16) & 0xFF) + 255 - a, 255));
            out[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(((p >> 8) & 0xFF) + 255 - a, 255));
            out[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>((p & 0xFF) + 255 - a, 255));
        }
    }
    ImagePtr image(vips_image_new_from_memory_copy(rgb.data(), rgb.size(), bitmap.width, bitmap.height, 3,
                                                   VIPS_FORMAT_UCHAR));
    if (!image) vips_error_clear();
    return image;
}

}  // namespace

std::optional<Bitmap> thumbnail(const std::filesystem::path& file, int maxPixel, std::stop_token stop) {
    if (stop.stop_requested()) return std::nullopt;
    SourcePtr source = vips::openFileSource(file, stop);
    std::optional<DecodeBudget::Lease> lease;
    return vips::decodeUnder(stop, [&](vips::CutShort cutShort) -> std::optional<Bitmap> {
        ImagePtr thumb = vips::thumbnailOf(source.get(), maxPixel, lease, stop, cutShort);
        if (!thumb || stop.stop_requested()) return std::nullopt;
        std::optional<Bitmap> bitmap = toBitmap(thumb.get(), stop);
        // A decode that the stop cut short may have been finished with grey: it is never a picture.
        if (stop.stop_requested()) return std::nullopt;
        return bitmap;
    });
}

std::optional<Bitmap> thumbnail(std::span<const std::uint8_t> data, int maxPixel) {
    SourcePtr source = memorySource(data);
    std::optional<DecodeBudget::Lease> lease;
    ImagePtr thumb = vips::thumbnailOf(source.get(), maxPixel, lease);
    return thumb ? toBitmap(thumb.get()) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> jpegData(const Bitmap& image, double quality) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels || !vips::vipsStarted()) return std::nullopt;
    ImagePtr rgb = fromBitmapOnWhite(image);
    return rgb ? vips::jpegBytes(rgb.get(), quality) : std::nullopt;
}

std::optional<Bitmap> image(std::span<const std::uint8_t> data) {
    SourcePtr source = memorySource(data);
    ImagePtr decoded = vips::openPictureHeader(source.get());
    if (!decoded) return std::nullopt;
    return toBitmap(decoded.get());
}

std::optional<PixelSize> orientedPixelSize(const std::filesystem::path& file) {
    std::optional<vips::ImageHeader> header = vips::readImageHeader(file);
    if (!header) return std::nullopt;
    PixelSize size{header->width, header->height};
    if (header->orientation.value_or(1) >= 5) std::swap(size.width, size.height);
    return size;
}

Unreadable whyUnreadable(const std::filesystem::path& file) {
    SourcePtr source = vips::openFileSource(file);
    ImagePtr header = vips::openAnyHeader(source.get());
    if (!header) return {};
    Unreadable why;
    why.size = PixelSize{vips_image_get_width(header.get()), vips_image_get_height(header.get())};
    if (vips::tooLargeToDraw(header.get())) why.kind = Unreadable::Kind::tooLarge;
    return why;
}

std::optional<PageImage> pdfImage(const std::filesystem::path& file, int maxPixel, double quality,
                                  std::stop_token stop, const PictureProgress& progress) {
    SourcePtr source = vips::openFileSource(file, stop);
    ImagePtr header = vips::openShrinkableHeader(source.get());
    if (!header) return std::nullopt;
    // Held until the picture is made: checking the file's bytes decodes it too.
    std::optional<DecodeBudget::Lease> lease;
    if (!vips::leaseWholeDecode(header.get(), lease, stop)) return std::nullopt;

    const int width = vips_image_get_width(header.get());
    const int height = vips_image_get_height(header.get());
    const bool passThrough = vips::canGoInWhole(header.get(), maxPixel);
    if (passThrough) {
        header.reset();
        // A viewer decodes the bytes itself: they go in only when they decode cleanly.
        // A damaged file is re-encoded below from what decodes, or refused.
        std::optional<std::vector<std::uint8_t>> bytes = files::readAll(file);
        vips::RowsProgress checkProgress(progress, (height + 7) / 8, lease.has_value());
        if (bytes && vips::jpegDecodesCleanly(*bytes, stop, checkProgress)) {
            if (auto image = PageImage::fromJpeg(std::move(*bytes), width, height)) return image;
        }
    }
    header.reset();

    if (stop.stop_requested()) return std::nullopt;
    // Watched from before the picture is made: one turned by its orientation is decoded then.
    vips::RowsProgress rowsProgress(progress, 1, lease.has_value());
    vips::ReadsWatch reads(source.get(), [&rowsProgress](double share) { rowsProgress.read(share); });
    return vips::decodeUnder(stop, [&](vips::CutShort cutShort) -> std::optional<PageImage> {
        ImagePtr thumb = vips::thumbnailOf(source.get(), maxPixel, lease, {}, cutShort);
        if (!thumb) return std::nullopt;
        ImagePtr srgb = vips::toSRGBOnWhite(thumb.get());
        if (!srgb) return std::nullopt;
        const int outWidth = vips_image_get_width(srgb.get());
        const int outHeight = vips_image_get_height(srgb.get());
        // Encoded band by band as the rows are computed, as pdfPictures() encodes, so that a
        // stop is seen and progress moves during the decode and encode.
        rowsProgress.setHeight(outHeight);
        std::optional<std::vector<std::uint8_t>> jpeg = vips::jpegOfRows(srgb.get(), quality, stop, rowsProgress);
        // A decode that the stop cut short may have been finished with grey: it is never a picture.
        if (!jpeg || stop.stop_requested()) return std::nullopt;
        return PageImage::fromJpeg(std::move(*jpeg), outWidth, outHeight);
    });
}

namespace {

// A libvips saver's quality from 0...1 (out-of-range and NaN qualities taken as the
// nearest end, NaN as the best).
int saverQuality(double quality) {
    const double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
    return std::clamp(static_cast<int>(std::lround(q * 100)), 1, 100);
}

bool hasOperation(const char* name) { return vips_type_find("VipsOperation", name) != 0; }

bool allOpaque(const Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* row = bitmap.pixels.get() + y * bitmap.stride;
        for (int x = 0; x < bitmap.width; ++x) {
            std::uint32_t p = 0;
            std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof p);
            if ((p >> 24) != 0xFF) return false;
        }
    }
    return true;
}

// The bitmap as an 8-bit sRGB libvips image over `storage`, which must outlive it: three
// bands when the bitmap is opaque or `onWhite` asks for its alpha to be composited on
// white, otherwise four bands of straight (not premultiplied) colour and alpha.
ImagePtr imageOver(const Bitmap& bitmap, bool onWhite, std::vector<std::uint8_t>& storage) {
    const int bands = onWhite || allOpaque(bitmap) ? 3 : 4;
    storage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height * bands);
    std::uint8_t* out = storage.data();
    for (int y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* row = bitmap.pixels.get() + y * bitmap.stride;
        for (int x = 0; x < bitmap.width; ++x, out += bands) {
            std::uint32_t p = 0;
            std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof p);
            const std::uint32_t a = p >> 24;
            const std::uint32_t c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            for (int k = 0; k < 3; ++k) {
                std::uint32_t v = c[k];
                if (bands == 3) {
                    // Premultiplied colour over white: c + (255 - a).
                    v = std::min<std::uint32_t>(v + 255 - a, 255);
                } else if (a != 0xFF) {
                    v = a == 0 ? 0 : std::min<std::uint32_t>((v * 255 + a / 2) / a, 255);
                }
                out[k] = static_cast<std::uint8_t>(v);
            }
            if (bands == 4) out[3] = static_cast<std::uint8_t>(a);
        }
    }
    ImagePtr image(vips_image_new_from_memory(storage.data(), storage.size(), bitmap.width, bitmap.height, bands,
                                              VIPS_FORMAT_UCHAR));
    if (!image) vips_error_clear();
    return image;
}

bool hasMetadata(const ImageProperties& properties) {
    return !properties.exif.empty() || !properties.tiff.empty() || !properties.gps.empty();
}

std::optional<std::vector<std::uint8_t>> takeBuffer(int failed, void* buffer, std::size_t length) {
    std::unique_ptr<void, decltype(&g_free)> owned(buffer, &g_free);
    if (failed != 0 || buffer == nullptr || length == 0) {
        vips_error_clear();
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

std::optional<std::vector<std::uint8_t>> saveHeic(VipsImage* image, int quality) {
    void* buffer = nullptr;
    std::size_t length = 0;
    const int failed = vips_heifsave_buffer(image, &buffer, &length, "Q", quality, "compression",
                                            VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
    return takeBuffer(failed, buffer, length);
}

// Whether libheif can encode HEVC here: libvips may be built with libheif while the
// encoder itself is missing, which only an attempt shows.
bool heicEncoderWorks() {
    if (!vips::vipsStarted() || !hasOperation("heifsave_buffer")) return false;
    VipsImage* made = nullptr;
    if (vips_black(&made, 64, 64, "bands", 3, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    ImagePtr black(made);
    if (vips_cast_uchar(black.get(), &made, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    ImagePtr picture(made);
    return saveHeic(picture.get(), 50).has_value();
}

}  // namespace

bool canEncode(ImageType type) {
    if (!vips::vipsStarted()) return false;
    switch (type) {
        case ImageType::jpeg: return hasOperation("jpegsave_buffer");
        case ImageType::png: return hasOperation("pngsave_buffer");
        case ImageType::heic: {
            static const bool works = heicEncoderWorks();
            return works;
        }
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> encode(const Bitmap& image, ImageType type, const ImageProperties& properties,
                                                double quality) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels || !canEncode(type)) return std::nullopt;
    std::vector<std::uint8_t> storage;
    ImagePtr picture = imageOver(image, type == ImageType::jpeg, storage);
    if (!picture) return std::nullopt;

    std::optional<std::vector<std::uint8_t>> bytes;
    void* buffer = nullptr;
    std::size_t length = 0;
    switch (type) {
        case ImageType::jpeg: {
            const int failed = vips_jpegsave_buffer(picture.get(), &buffer, &length, "Q", saverQuality(quality),
                                                    "strip", TRUE, "optimize_coding", TRUE, nullptr);
            bytes = takeBuffer(failed, buffer, length);
            break;
        }
        case ImageType::png: {
            const int failed = vips_pngsave_buffer(picture.get(), &buffer, &length, "strip", TRUE, nullptr);
            bytes = takeBuffer(failed, buffer, length);
            break;
        }
        case ImageType::heic: {
            // exiv2 cannot write HEIC files: the values go in as the EXIF block libvips
            // stores with the picture.
            if (hasMetadata(properties)) {
                std::optional<std::vector<std::uint8_t>> block = PhotoMetadata::exifBlock(properties);
                if (!block) return std::nullopt;
                vips_image_set_blob_copy(picture.get(), VIPS_META_EXIF_NAME, block->data(), block->size());
            }
            return saveHeic(picture.get(), saverQuality(quality));
        }
    }
    if (!bytes || !hasMetadata(properties)) return bytes;
    return PhotoMetadata::withProperties(*bytes, properties);
}

std::optional<std::vector<std::uint8_t>> losslessData(const Bitmap& image) {
    if (image.width <= 0 || image.height <= 0 || !image.pixels || !vips::vipsStarted()) return std::nullopt;
    std::vector<std::uint8_t> storage;
    ImagePtr picture = imageOver(image, false, storage);
    if (!picture) return std::nullopt;
    void* buffer = nullptr;
    std::size_t length = 0;
    // The least effort: at this size it still halves the pixels' bytes, and costs a
    // fraction of making the thumbnail.
    const int failed = vips_webpsave_buffer(picture.get(), &buffer, &length, "lossless", TRUE, "effort", 0, "strip",
                                            TRUE, nullptr);
    return takeBuffer(failed, buffer, length);
}

}  // namespace lumograph::PhotoImages
