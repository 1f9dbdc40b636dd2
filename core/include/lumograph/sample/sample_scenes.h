#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lumograph/image/bitmap.h"
#include "lumograph/model/enum_cases.h"

// The pictures of the sample report: flat-colour illustrations of the rooms and outside
// areas of a house that stand in for real photos. Each is drawn with vector shapes in a
// scene space of 1600 by 1200 units (origin at the bottom left, y up), stretched to the
// requested pixel size, then darkened towards the corners and given a faint grain so that
// it reads as a photo on a report page.
//
// Pictures are fully determined by kind, variant and size: the scene's random numbers
// (clouds, bare lawn patches, grass, deck weathering) and the grain come from SplitMix64
// generators seeded by them, so the same arguments give the same pixels on every run.
//
// Stateless: every function may run on any thread at once; each call draws into a bitmap
// of its own.
namespace lumograph::SampleScenes {

// The twelve pictures: six rooms seen in one-point perspective, six outside views.
enum class Kind {
    entry,
    livingRoom,
    ceilingMark,
    kitchen,
    bathroom,
    bedroom,
    frontYard,
    backyard,
    lawnBefore,
    lawnAfter,
    deckBefore,
    deckAfter,
};

// The case's own name ("livingRoom"); enumFromRaw<Kind>() reads it back, exactly.
std::string_view rawValue(Kind kind);

// Rooms are drawn from the inside; the other kinds are outside views.
bool isRoom(Kind kind);

// The size of the scene space, in units.
inline constexpr double sceneWidth = 1600;
inline constexpr double sceneHeight = 1200;

// The grain laid over every picture: 256 by 256 random grey levels, rows from the top,
// 256 bytes each.
struct NoiseTexture {
    static constexpr int size = 256;
    std::vector<std::uint8_t> pixels;

    friend bool operator==(const NoiseTexture&, const NoiseTexture&) = default;
};

// The picture of `kind` at `width` by `height` pixels (truncated to whole pixels; a size
// that is not 4:3 stretches the scene, never the grain), opaque. None when the size is
// not finite, less than one pixel or too large for a bitmap.
std::optional<Bitmap> image(Kind kind, std::int64_t variant, double width, double height);

// The grain texture of a variant: one SplitMix64 draw per byte, from a generator that
// starts at seed + 0xC0FFEE. None only when its memory cannot be had.
std::optional<NoiseTexture> noiseTexture(std::int64_t seed);

}  // namespace lumograph::SampleScenes

namespace lumograph {

template <>
struct EnumCases<SampleScenes::Kind> {
    using Kind = SampleScenes::Kind;
    static constexpr std::array all{Kind::entry,      Kind::livingRoom, Kind::ceilingMark, Kind::kitchen,
                                    Kind::bathroom,   Kind::bedroom,    Kind::frontYard,   Kind::backyard,
                                    Kind::lawnBefore, Kind::lawnAfter,  Kind::deckBefore,  Kind::deckAfter};
};

}  // namespace lumograph
