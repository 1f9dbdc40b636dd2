#pragma once

#include <cstdint>

namespace lumograph {

// A Bitmap pixel (0xAARRGGBB) of straight 8-bit colour and alpha: each colour premultiplied
// and rounded, c * a / 255. Every decoder that makes a Bitmap rounds so, so that a picture
// stored with straight colour and read back by another decoder keeps the same pixels.
constexpr std::uint32_t premultipliedPixel(std::uint32_t alpha, std::uint32_t red, std::uint32_t green,
                                           std::uint32_t blue) {
    auto pre = [alpha](std::uint32_t c) { return (c * alpha + 127) / 255; };
    return (alpha << 24) | (pre(red) << 16) | (pre(green) << 8) | pre(blue);
}

}  // namespace lumograph
