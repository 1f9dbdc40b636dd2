#include "vips/jpeg_check.h"

#include <algorithm>

#include "vips/picture_steps.h"

namespace lumograph::vips {

bool jpegDecodesCleanly(std::span<const std::uint8_t> jpeg, const std::stop_token& stop, RowsProgress& progress) {
    if (jpeg.empty() || !vipsStarted()) return false;
    VipsImage* loaded = nullptr;
    // The loader only reads from the buffer.
    void* data = const_cast<std::uint8_t*>(jpeg.data());
    if (vips_jpegload_buffer(data, jpeg.size(), &loaded, "shrink", 8, "fail_on", VIPS_FAIL_ON_WARNING, "access",
                             VIPS_ACCESS_SEQUENTIAL, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    ImagePtr image(loaded);
    // Decoding happens when pixels are asked for: every row is asked for.
    return forEachRows(image.get(), [&](const std::uint8_t*, std::ptrdiff_t, int count) {
        progress.arrived(count);
        return !stop.stop_requested();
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
