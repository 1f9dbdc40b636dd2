#pragma once

#include <cstdint>
#include <vector>

#include "lumograph/render/report_content.h"
#include "lumograph/render/report_renderer.h"
#include "support/report_fixtures.h"

namespace lumograph::testing {

// A picture of solid colour (0xAARRGGBB, opaque) with its top-left quarter in `corner`:
// shows where the picture's top-left ends up once drawn.
inline PageImage markedImage(int width, int height, std::uint32_t fill, std::uint32_t corner) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), fill);
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) pixels[static_cast<std::size_t>(y * width + x)] = corner;
    }
    return *PageImage::fromARGB32(width, height, width * 4, reinterpret_cast<const std::uint8_t*>(pixels.data()));
}

// Maps a page point (y up) to the bitmap's pixel (y down) and returns its colour.
inline std::uint32_t probe(const Bitmap& bitmap, const Size& page, double x, double y) {
    const double scale = bitmap.width / page.width;
    int px = std::clamp(static_cast<int>(x * scale), 0, bitmap.width - 1);
    int py = std::clamp(static_cast<int>((page.height - y) * scale), 0, bitmap.height - 1);
    return bitmap.pixel(px, py);
}

inline int red(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
inline int green(std::uint32_t argb) { return static_cast<int>((argb >> 8) & 0xFF); }
inline int blue(std::uint32_t argb) { return static_cast<int>(argb & 0xFF); }

}  // namespace lumograph::testing
