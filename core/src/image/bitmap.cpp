#include "lumograph/image/bitmap.h"

#include <cstring>
#include <new>

namespace lumograph {

std::optional<Bitmap> Bitmap::make(int width, int height) {
    if (width <= 0 || height <= 0 || width > 1 << 15 || height > 1 << 15) return std::nullopt;
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // Rows of whole 32-bit pixels: what cairo and Qt both expect of ARGB32 without padding.
    bitmap.stride = static_cast<std::ptrdiff_t>(width) * 4;
    bitmap.pixels.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bitmap.stride) * height]());
    if (!bitmap.pixels) return std::nullopt;
    return bitmap;
}

std::uint32_t Bitmap::pixel(int x, int y) const {
    std::uint32_t value = 0;
    std::memcpy(&value, pixels.get() + y * stride + static_cast<std::ptrdiff_t>(x) * 4, sizeof value);
    return value;
}

}  // namespace lumograph
