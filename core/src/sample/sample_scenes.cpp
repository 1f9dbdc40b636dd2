/*
 * Supplies the fixed facts and seeded randomness behind the sample pictures: names and grouping of
 * the scene kinds, a grey noise texture, and the seed for a scene. The same inputs give the same
 * results on each run, because the noise comes from SplitMix64 and the seed from plain arithmetic.
 */
#include "lumograph/sample/sample_scenes.h"

#include <new>

#include "sample/split_mix64.h"

namespace lumograph::SampleScenes {

// The length of these names feeds sceneSeed, so changing one to a different length changes that
// kind's seed.
std::string_view rawValue(Kind kind) {
    switch (kind) {
        case Kind::entry: return "entry";
        case Kind::livingRoom: return "livingRoom";
        case Kind::ceilingMark: return "ceilingMark";
        case Kind::kitchen: return "kitchen";
        case Kind::bathroom: return "bathroom";
        case Kind::bedroom: return "bedroom";
        case Kind::frontYard: return "frontYard";
        case Kind::backyard: return "backyard";
        case Kind::lawnBefore: return "lawnBefore";
        case Kind::lawnAfter: return "lawnAfter";
        case Kind::deckBefore: return "deckBefore";
        case Kind::deckAfter: return "deckAfter";
    }
    return "entry";
}

bool isRoom(Kind kind) {
    switch (kind) {
        case Kind::entry:
        case Kind::livingRoom:
        case Kind::ceilingMark:
        case Kind::kitchen:
        case Kind::bathroom:
        case Kind::bedroom: return true;
        default: return false;
    }
}

std::optional<NoiseTexture> noiseTexture(std::int64_t seed) {
    sample::SplitMix64 random{static_cast<std::uint64_t>(seed) + 0xC0FFEEULL};
    NoiseTexture texture;
    try {
        texture.pixels.resize(static_cast<std::size_t>(NoiseTexture::size) * NoiseTexture::size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // uniform() stays below 1, so the product stays below 256 and the cast gives 0 to 255.
    for (std::uint8_t& level : texture.pixels) level = static_cast<std::uint8_t>(random.uniform() * 256);
    return texture;
}

}  // namespace lumograph::SampleScenes

namespace lumograph::sample {

// The kitchen with variant 5 gives 7 + 39595 = 39602. The bedroom's name is also 7 long, so it
// shares that seed at the same variant.
std::uint64_t sceneSeed(SampleScenes::Kind kind, std::int64_t variant) {
    return static_cast<std::uint64_t>(SampleScenes::rawValue(kind).size()) +
           7919ULL * static_cast<std::uint64_t>(variant);
}

}  // namespace lumograph::sample
