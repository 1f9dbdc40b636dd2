// Both PDF pictures of a photo from one decode, on libvips.
#include "lumograph/image/pdf_pictures.h"

#include <algorithm>

#include "image/area_shrink.h"
#include "vips/jpeg_check.h"
#include "vips/picture_steps.h"

namespace lumograph::PhotoImages {
namespace {

std::optional<PdfPicture> encoded(VipsImage* image, double quality) {
    std::optional<std::vector<std::uint8_t>> jpeg = vips::jpegBytes(image, quality);
    if (!jpeg) return std::nullopt;
    return PdfPicture{std::move(*jpeg), vips_image_get_width(image), vips_image_get_height(image), false};
}

}  // namespace

std::optional<PdfPictures> pdfPictures(const std::filesystem::path& file, int pageMaxPixel, double pageQuality,
                                       int indexMaxPixel, double indexQuality, PictureScratch& scratch) {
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
    const int pageWidth = vips_image_get_width(srgb.get());
    const int pageHeight = vips_image_get_height(srgb.get());
    const int bands = vips_image_get_bands(srgb.get());

    // Decoded once, into the scratch pixels; the index picture is shrunk from the rows as
    // they arrive, while they are still in the cache.
    const PixelSize pageSize{pageWidth, pageHeight};
    AreaShrink shrink(pageSize, AreaShrink::targetSize(pageSize, indexMaxPixel), bands);
    if (!vips::renderRows(srgb.get(), scratch.pixels,
                          [&shrink](const std::uint8_t* rows, std::ptrdiff_t stride, int count) {
                              shrink.addRows(rows, stride, count);
                          })) {
        return std::nullopt;
    }
    vips::ImagePtr decoded = vips::imageOver(scratch.pixels.data(), pageWidth, pageHeight, bands, srgb.get());
    std::optional<PdfPicture> page = decoded ? encoded(decoded.get(), pageQuality) : std::nullopt;
    if (!page) return std::nullopt;

    const std::vector<std::uint8_t> small = shrink.pixels();
    const PixelSize smallSize = shrink.target();
    vips::ImagePtr indexImage = vips::imageOver(small.data(), static_cast<int>(smallSize.width),
                                                static_cast<int>(smallSize.height), bands, srgb.get());
    std::optional<PdfPicture> index = indexImage ? encoded(indexImage.get(), indexQuality) : std::nullopt;
    if (!index) return std::nullopt;
    return PdfPictures{std::move(*page), std::move(*index)};
}

std::optional<PdfPictures> pdfPictures(const std::filesystem::path& file, int pageMaxPixel, double pageQuality,
                                       int indexMaxPixel, double indexQuality) {
    PictureScratch scratch;
    return pdfPictures(file, pageMaxPixel, pageQuality, indexMaxPixel, indexQuality, scratch);
}

}  // namespace lumograph::PhotoImages
