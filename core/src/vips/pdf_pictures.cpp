// Both PDF pictures of a photo from one decode, on libvips.
#include "lumograph/image/pdf_pictures.h"

#include <algorithm>

#include "vips/jpeg_check.h"
#include "vips/picture_steps.h"

namespace lumograph::PhotoImages {
namespace {

std::optional<PdfPicture> encoded(VipsImage* image, double quality) {
    std::optional<std::vector<std::uint8_t>> jpeg = vips::jpegBytes(image, quality);
    if (!jpeg) return std::nullopt;
    return PdfPicture{std::move(*jpeg), vips_image_get_width(image), vips_image_get_height(image), false};
}

// The index picture of a decoded page picture (upright 8-bit sRGB on white): resampled
// only, never turned again or colour-converted.
std::optional<PdfPicture> indexPicture(VipsImage* page, int maxPixel, double quality) {
    const int size = std::max(maxPixel, 1);
    VipsImage* out = nullptr;
    if (vips_thumbnail_image(page, &out, size, "height", size, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr) !=
        0) {
        vips_error_clear();
        return std::nullopt;
    }
    vips::ImagePtr small(out);
    vips::ImagePtr srgb = vips::toSRGBOnWhite(small.get());
    return srgb ? encoded(srgb.get(), quality) : std::nullopt;
}

}  // namespace

std::optional<PdfPictures> pdfPictures(const std::filesystem::path& file, int pageMaxPixel, double pageQuality,
                                       int indexMaxPixel, double indexQuality) {
    vips::SourcePtr source = vips::openFileSource(file);
    vips::ImagePtr header = vips::openPictureHeader(source.get());
    if (!header) return std::nullopt;

    const int width = vips_image_get_width(header.get());
    const int height = vips_image_get_height(header.get());
    const bool wholeFile = vips::canGoInWhole(header.get(), pageMaxPixel);
    header.reset();

    if (wholeFile) {
        // The page takes the file's own bytes; only the index needs pixels, and the
        // reduced decode that makes them also shows that the file decodes cleanly, as a
        // viewer must decode it. A damaged file is re-encoded below from what decodes.
        vips::ImagePtr thumbnail = vips::strictJpegThumbnail(source.get(), indexMaxPixel);
        vips::ImagePtr srgb = thumbnail ? vips::toSRGBOnWhite(thumbnail.get()) : nullptr;
        std::optional<PdfPicture> index = srgb ? encoded(srgb.get(), indexQuality) : std::nullopt;
        if (index) return PdfPictures{PdfPicture{{}, width, height, true}, std::move(*index)};
    }

    vips::ImagePtr thumbnail = vips::thumbnailOf(source.get(), pageMaxPixel);
    vips::ImagePtr srgb = thumbnail ? vips::toSRGBOnWhite(thumbnail.get()) : nullptr;
    if (!srgb) return std::nullopt;
    // Decoded once into memory; both pictures are made from these pixels.
    vips::ImagePtr decoded(vips_image_copy_memory(srgb.get()));
    if (!decoded) {
        vips_error_clear();
        return std::nullopt;
    }
    srgb.reset();
    thumbnail.reset();
    // The pixels are sRGB now: a profile still attached must not convert them again.
    vips_image_remove(decoded.get(), VIPS_META_ICC_NAME);
    std::optional<PdfPicture> page = encoded(decoded.get(), pageQuality);
    if (!page) return std::nullopt;
    std::optional<PdfPicture> index = indexPicture(decoded.get(), indexMaxPixel, indexQuality);
    if (!index) return std::nullopt;
    return PdfPictures{std::move(*page), std::move(*index)};
}

}  // namespace lumograph::PhotoImages
