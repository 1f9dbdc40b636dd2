#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace lumograph {

// A picture in memory (a drawn page, a photo thumbnail): sRGB, premultiplied 32-bit ARGB
// pixels in native byte order, the layout of QImage::Format_ARGB32_Premultiplied. The
// bitmap owns its pixels; a caller that wraps them without copying takes `pixels`
// (release() it and free it with delete[]).
struct Bitmap {
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes per row
    std::unique_ptr<std::uint8_t[]> pixels;

    // A bitmap of the given size with every pixel transparent; none when the size is
    // empty or too large to allocate.
    static std::optional<Bitmap> make(int width, int height);

    // The pixel at (x, y), y counted from the top row: 0xAARRGGBB.
    std::uint32_t pixel(int x, int y) const;
};

}  // namespace lumograph
