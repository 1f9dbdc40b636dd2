#include "vips/jpeg_check.h"

#include <algorithm>

#include "vips/picture_steps.h"

namespace lumograph::vips {

bool jpegDecodesCleanly(std::span<const std::uint8_t> jpeg, const std::stop_token& stop, RowsProgress& progress) {
    // A stop ends the reads, which this check, failing on a truncated file, takes as its failure.
    SourcePtr source = watchedMemorySource(jpeg, stop);
    if (!source) return false;
    ReadsWatch reads(source.get(), [&progress](double share) { progress.read(share); });
    VipsImage* loaded = nullptr;
    if (vips_jpegload_source(source.get(), &loaded, "shrink", 8, "fail_on", VIPS_FAIL_ON_WARNING, "access",
                             VIPS_ACCESS_SEQUENTIAL, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    ImagePtr image(loaded);
    // Decoding happens when pixels are asked for: every row is asked for.
    return forEachRows(image.get(), [&](const std::uint8_t*, std::ptrdiff_t, int count) {
        if (stop.stop_requested()) return false;
        progress.arrived(count);
        return true;
    });
}

ImagePtr strictJpegThumbnail(VipsSource* source, int maxPixel) {
    if (source == nullptr || !vipsStarted()) return nullptr;
    const int size = std::max(maxPixel, 1);
    VipsImage* out = nullptr;
    if (vips_thumbnail_source(source, &out, size, "height", size, "size", VIPS_SIZE_DOWN, "option_string",
                              "fail_on=warning", nullptr) != 0) {
        vips_error_clear();
        return nullptr;
    }
    return ImagePtr(out);
}

}  // namespace lumograph::vips
