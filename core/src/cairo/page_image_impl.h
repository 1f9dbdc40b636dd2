#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "cairo/cairo_handles.h"
#include "lumograph/render/page_image.h"

namespace lumograph {

// A page image is a cairo image surface. For JPEG images the surface carries the JPEG as
// mime data, which the PDF backend embeds in place of the pixels; its own pixels are
// never set. Drawing such an image anywhere else decodes the JPEG once into `decoded`.
struct PageImage::Impl {
    cairo::SurfacePtr surface;
    int width = 0;
    int height = 0;

    mutable std::once_flag decodeOnce;
    mutable cairo::SurfacePtr decoded;
};

}  // namespace lumograph
