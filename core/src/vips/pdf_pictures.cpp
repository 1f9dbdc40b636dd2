// Both PDF pictures of a photo from one decode, on libvips.
#include "lumograph/image/pdf_pictures.h"

#include <algorithm>

#include "image/area_shrink.h"
#include "jpeg/jpeg_encoder.h"
#include "vips/jpeg_check.h"
#include "vips/picture_steps.h"
#include "vips/rows_progress.h"

namespace lumograph::PhotoImages {

std::optional<PdfPictures> pdfPictures(const std::filesystem::path& file, int pageMaxPixel, double pageQuality,
                                       int indexMaxPixel, double indexQuality, std::stop_token stop,
                                       const PictureProgress& progress) {
    vips::SourcePtr source = vips::openFileSource(file, stop);
    vips::ImagePtr header = vips::openShrinkableHeader(source.get());
    if (!header) return std::nullopt;
    // Held until both pictures are made: the check of a file going in whole decodes it too.
    std::optional<DecodeBudget::Lease> lease;
    if (!vips::leaseWholeDecode(header.get(), lease, stop)) return std::nullopt;

    const int width = vips_image_get_width(header.get());
    const int height = vips_image_get_height(header.get());
    const bool wholeFile = vips::canGoInWhole(header.get(), pageMaxPixel);
    header.reset();

    if (wholeFile) {
        // The page takes the file's own bytes; only the index needs pixels, and the
        // reduced decode that makes them also shows that the file decodes cleanly, as a
        // viewer must decode it. A damaged file is re-encoded below from what decodes.
        vips::RowsProgress checkProgress(progress, 1, lease.has_value());
        vips::ReadsWatch reads(source.get(), [&checkProgress](double share) { checkProgress.read(share); });
        vips::ImagePtr thumbnail = vips::strictJpegThumbnail(source.get(), indexMaxPixel);
        vips::ImagePtr srgb = thumbnail ? vips::toSRGBOnWhite(thumbnail.get()) : nullptr;
        // Each row of the small picture decodes a band of the file: its rows tell the progress.
        if (srgb) checkProgress.setHeight(vips_image_get_height(srgb.get()));
        std::optional<std::vector<std::uint8_t>> index =
            srgb ? vips::jpegOfRows(srgb.get(), indexQuality, stop, checkProgress) : std::nullopt;
        if (index && !stop.stop_requested()) {
            return PdfPictures{PdfPicture{{}, width, height, true},
                               PdfPicture{std::move(*index), vips_image_get_width(srgb.get()),
                                          vips_image_get_height(srgb.get()), false}};
        }
    }

    if (stop.stop_requested()) return std::nullopt;
    // Watched from before the picture is made: one turned by its orientation is decoded then.
    vips::RowsProgress rowsProgress(progress, 1, lease.has_value());
    vips::ReadsWatch reads(source.get(), [&rowsProgress](double share) { rowsProgress.read(share); });
    return vips::decodeUnder(stop, [&](vips::CutShort cutShort) -> std::optional<PdfPictures> {
        vips::ImagePtr thumbnail = vips::thumbnailOf(source.get(), pageMaxPixel, lease, {}, cutShort);
        vips::ImagePtr srgb = thumbnail ? vips::toSRGBOnWhite(thumbnail.get()) : nullptr;
        if (!srgb || vips_image_get_bands(srgb.get()) != 3) return std::nullopt;
        const PixelSize pageSize{vips_image_get_width(srgb.get()), vips_image_get_height(srgb.get())};
        const PixelSize indexSize = AreaShrink::targetSize(pageSize, indexMaxPixel);

        // One pass over the decoded rows, while they are still in the cache, makes both: the
        // page picture's JPEG and the index picture's pixels, shrunk by area averaging.
        std::unique_ptr<jpeg::Encoder> page =
            jpeg::Encoder::start(static_cast<int>(pageSize.width), static_cast<int>(pageSize.height), pageQuality);
        AreaShrink shrink(pageSize, indexSize, 3);
        rowsProgress.setHeight(static_cast<int>(pageSize.height));
        if (!page || !vips::forEachRows(srgb.get(), [&](const std::uint8_t* rows, std::ptrdiff_t stride, int count) {
                if (stop.stop_requested()) return false;
                shrink.addRows(rows, stride, count);
                if (!page->addRows(rows, stride, count)) return false;
                rowsProgress.arrived(count);
                return true;
            })) {
            return std::nullopt;
        }
        // A decode that the stop cut short may have been finished with grey: it is never a picture.
        if (stop.stop_requested()) return std::nullopt;
        std::optional<std::vector<std::uint8_t>> pageJpeg = page->finish();

        const std::vector<std::uint8_t> small = shrink.pixels();
        const auto indexWidth = static_cast<int>(indexSize.width);
        const auto indexHeight = static_cast<int>(indexSize.height);
        std::unique_ptr<jpeg::Encoder> index = jpeg::Encoder::start(indexWidth, indexHeight, indexQuality);
        if (!pageJpeg || !index || !index->addRows(small.data(), indexWidth * 3, indexHeight)) return std::nullopt;
        std::optional<std::vector<std::uint8_t>> indexJpeg = index->finish();
        if (!indexJpeg) return std::nullopt;
        return PdfPictures{PdfPicture{std::move(*pageJpeg), static_cast<int>(pageSize.width),
                                      static_cast<int>(pageSize.height), false},
                           PdfPicture{std::move(*indexJpeg), indexWidth, indexHeight, false}};
    });
}

}  // namespace lumograph::PhotoImages
