// The one entry to libwebp: lossless WebP pictures read back straight into a Bitmap. libvips
// writes them (PhotoImages::losslessData); reading them back here skips its pipeline, which
// costs several times the decoding itself and lets only one picture through at a time, when
// the sidebar and the page preview decode many at once.
#include "lumograph/image/photo_images.h"

#include <webp/decode.h>

#include <bit>

#include "image/premultiplied.h"

namespace lumograph::PhotoImages {

namespace {

// The features of a still WebP picture; none when the bytes are not one.
std::optional<WebPBitstreamFeatures> stillPicture(std::span<const std::uint8_t> data) {
    WebPBitstreamFeatures features;
    if (data.empty() || WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK) return std::nullopt;
    if (features.has_animation || features.width <= 0 || features.height <= 0) return std::nullopt;
    return features;
}

}  // namespace

std::optional<PixelSize> losslessSize(std::span<const std::uint8_t> data) {
    std::optional<WebPBitstreamFeatures> features = stillPicture(data);
    if (!features) return std::nullopt;
    return PixelSize{features->width, features->height};
}

std::optional<Bitmap> losslessImage(std::span<const std::uint8_t> data, PixelSize size) {
    // A picture of another size is refused before its pixels take any memory.
    if (losslessSize(data) != size) return std::nullopt;
    std::optional<Bitmap> bitmap = Bitmap::make(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!bitmap) return std::nullopt;
    // A Bitmap's pixels are 0xAARRGGBB words: B, G, R, A in memory on a little-endian machine.
    const auto decode = std::endian::native == std::endian::little ? WebPDecodeBGRAInto : WebPDecodeARGBInto;
    const std::size_t bytes = static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(bitmap->height);
    if (decode(data.data(), data.size(), bitmap->pixels.get(), bytes, static_cast<int>(bitmap->stride)) == nullptr) {
        return std::nullopt;
    }
    // Straight colour as stored, premultiplied and rounded as every picture is.
    for (int y = 0; y < bitmap->height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bitmap->pixels.get() + y * bitmap->stride);
        for (int x = 0; x < bitmap->width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a == 0xFF) continue;
            row[x] = premultipliedPixel(a, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    }
    return bitmap;
}

}  // namespace lumograph::PhotoImages
