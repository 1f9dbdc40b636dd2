#include "sample/scene_finish.h"

#include <array>
#include <cmath>
#include <cstring>

namespace lumograph::sample {
namespace {

std::uint32_t load(const std::uint8_t* at) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, at, sizeof pixel);
    return pixel;
}

void store(std::uint8_t* at, std::uint32_t pixel) { std::memcpy(at, &pixel, sizeof pixel); }

// grained() for every pair of levels, made once, by grey level and then destination
// level: one row of 256 bytes serves the three channels of a pixel.
using GrainTable = std::array<std::array<std::uint8_t, 256>, 256>;

const GrainTable& grainTable() {
    static const GrainTable table = [] {
        GrainTable made{};
        for (int d = 0; d < 256; ++d) {
            for (int g = 0; g < 256; ++g) {
                made[g][d] = grained(static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(g));
            }
        }
        return made;
    }();
    return table;
}

}  // namespace

std::uint8_t grained(std::uint8_t d, std::uint8_t g) {
    // Overlay in units of 1/255²: a multiply of the doubled backdrop where it is dark, a
    // screen where it is light.
    const std::int64_t overlay = d <= 127 ? 2 * d * g : 255 * 255 - 2 * (255 - d) * (255 - g);
    // (0.9 d + 0.1 overlay) rounded half up, in whole numbers.
    return static_cast<std::uint8_t>((2295 * std::int64_t{d} + overlay + 1275) / 2550);
}

void addVignette(Bitmap& picture) {
    constexpr double centreX = 800, centreY = 600, radius = 1000;
    constexpr double clear = 0.55, darkest = 0.22;
    constexpr double clearSquared = clear * clear * radius * radius;
    constexpr double radiusSquared = radius * radius;
    // alpha = darkest * (distance / radius - clear) / (1 - clear), without divisions.
    constexpr double alphaPerUnit = darkest / (radius * (1 - clear));
    constexpr double alphaOffset = darkest * clear / (1 - clear);
    const double unitsPerColumn = SampleScenes::sceneWidth / picture.width;
    const double unitsPerRow = SampleScenes::sceneHeight / picture.height;
    for (int y = 0; y < picture.height; ++y) {
        const double dy = SampleScenes::sceneHeight - (y + 0.5) * unitsPerRow - centreY;
        const double dySquared = dy * dy;
        std::uint8_t* row = picture.pixels.get() + y * picture.stride;
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* at = row + static_cast<std::ptrdiff_t>(x) * 4;
            std::uint32_t pixel = load(at) | 0xFF000000u;
            const double dx = (x + 0.5) * unitsPerColumn - centreX;
            const double distanceSquared = dx * dx + dySquared;
            if (distanceSquared > clearSquared) {
                const double alpha = distanceSquared >= radiusSquared
                                         ? darkest
                                         : std::sqrt(distanceSquared) * alphaPerUnit - alphaOffset;
                // What is left of each level, in 1/65536ths.
                const auto keep = static_cast<std::uint32_t>((1 - alpha) * 65536 + 0.5);
                auto darken = [keep](std::uint32_t level) { return (level * keep + 32768) >> 16; };
                pixel = 0xFF000000u | (darken((pixel >> 16) & 0xFF) << 16) | (darken((pixel >> 8) & 0xFF) << 8) |
                        darken(pixel & 0xFF);
            }
            store(at, pixel);
        }
    }
}

void addGrain(Bitmap& picture, const SampleScenes::NoiseTexture& texture) {
    constexpr int size = SampleScenes::NoiseTexture::size;
    if (texture.pixels.size() != static_cast<std::size_t>(size) * size) return;
    const GrainTable& table = grainTable();
    for (int y = 0; y < picture.height; ++y) {
        // Rows counted up from the bottom edge, 256 to a tile; each tile's top row is the
        // texture's first.
        const int up = (picture.height - 1 - y) % size;
        const std::uint8_t* grain = texture.pixels.data() + static_cast<std::ptrdiff_t>(size - 1 - up) * size;
        std::uint8_t* row = picture.pixels.get() + y * picture.stride;
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* at = row + static_cast<std::ptrdiff_t>(x) * 4;
            const std::uint32_t pixel = load(at);
            const std::array<std::uint8_t, 256>& levels = table[grain[x % size]];
            store(at, 0xFF000000u | (std::uint32_t{levels[(pixel >> 16) & 0xFF]} << 16) |
                          (std::uint32_t{levels[(pixel >> 8) & 0xFF]} << 8) | levels[pixel & 0xFF]);
        }
    }
}

}  // namespace lumograph::sample
