#pragma once

#include <cstdint>

#include "lumograph/sample/sample_scenes.h"

namespace lumograph::sample {

// The SplitMix64 generator (Steele, Lea and Flood): a 64-bit state advanced by the
// golden-ratio increment, each draw the state's mix. Small, fast and the same on every
// machine, which is what makes the sample pictures reproducible.
struct SplitMix64 {
    std::uint64_t state = 0;

    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A uniform number in [0, 1): the top 53 bits of a draw.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// The seed of a picture's scene generator: the length of the kind's name plus 7919 times
// the variant, modulo 2^64.
std::uint64_t sceneSeed(SampleScenes::Kind kind, std::int64_t variant);

}  // namespace lumograph::sample
