#include "lumograph/sample/sample_scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "sample/split_mix64.h"

namespace lumograph {
namespace {

using SampleScenes::Kind;

// FNV-1a over the pixel rows: the identity of a picture.
std::uint64_t pixelHash(const Bitmap& picture) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.pixels.get() + y * picture.stride;
        for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(picture.width) * 4; ++i) {
            hash = (hash ^ row[i]) * 0x100000001B3ULL;
        }
    }
    return hash;
}

struct Rgb {
    double red, green, blue;
};

// The pixel under a point of scene space (1600 x 1200 units, y up).
std::uint32_t pixelAt(const Bitmap& picture, double sceneX, double sceneY) {
    const int x = static_cast<int>(sceneX * picture.width / 1600);
    const int y = static_cast<int>((1200 - sceneY) * picture.height / 1200);
    return picture.pixel(x, y);
}

// The largest difference of one channel between two pixels.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0}) {
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return most;
}

std::uint32_t argb(const Rgb& c) {
    auto level = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return 0xFF000000u | (level(c.red) << 16) | (level(c.green) << 8) | level(c.blue);
}

// The grain moves a level by at most a tenth of the full range.
constexpr int grainReach = 26;

// Kind names, their order and reading them back: a renamed or reordered case breaks
// stored raw values and the seeds drawn from the names' lengths.
TEST(SampleScenes, KindsAndRawValues) {
    const std::vector<std::string> names = {"entry",      "livingRoom", "ceilingMark", "kitchen",
                                            "bathroom",   "bedroom",    "frontYard",   "backyard",
                                            "lawnBefore", "lawnAfter",  "deckBefore",  "deckAfter"};
    ASSERT_EQ(allCases<Kind>().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Kind kind = allCases<Kind>()[i];
        EXPECT_EQ(SampleScenes::rawValue(kind), names[i]);
        EXPECT_EQ(enumFromRaw<Kind>(std::string_view(names[i])), kind);
        EXPECT_EQ(SampleScenes::isRoom(kind), i < 6) << names[i];
    }
    for (std::string_view other : {"Entry", "", "living room", "entry "}) {
        EXPECT_FALSE(enumFromRaw<Kind>(other)) << other;
    }
}

// The generator is the published SplitMix64, and seeds follow the kind's name length and
// the variant; another generator or seed would change every picture.
TEST(SampleScenes, GeneratorAndSeeds) {
    sample::SplitMix64 random{0};
    EXPECT_EQ(random.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(random.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(random.next(), 0x06C45D188009454FULL);
    sample::SplitMix64 uniform{0};
    EXPECT_EQ(uniform.uniform(), static_cast<double>(0xE220A8397B1DCDAFULL >> 11) * 0x1.0p-53);

    EXPECT_EQ(sample::sceneSeed(Kind::entry, 2), 15843u);
    EXPECT_EQ(sample::sceneSeed(Kind::lawnBefore, 11), 10ULL + 7919ULL * 11);
    EXPECT_EQ(sample::sceneSeed(Kind::entry, -1), 5ULL - 7919ULL);  // wraps, never traps
}

// The grain texture: 256 x 256 bytes, each the top byte of one draw, seeded by the seed
// plus 0xC0FFEE (values worked out independently).
TEST(SampleScenes, NoiseTexture) {
    std::optional<SampleScenes::NoiseTexture> texture = SampleScenes::noiseTexture(3);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->pixels.size(), 65536u);
    const std::vector<std::uint8_t> first(texture->pixels.begin(), texture->pixels.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::uint8_t>{13, 234, 66, 88, 241, 26}));
    EXPECT_EQ(texture->pixels[256 * 255], 128);
    EXPECT_EQ(texture->pixels[65535], 183);

    std::optional<SampleScenes::NoiseTexture> negative = SampleScenes::noiseTexture(-1);
    ASSERT_TRUE(negative);
    EXPECT_EQ(std::vector<std::uint8_t>(negative->pixels.begin(), negative->pixels.begin() + 4),
              (std::vector<std::uint8_t>{31, 103, 76, 111}));
    EXPECT_EQ(SampleScenes::noiseTexture(3), texture);
}

// Every kind gives the same pixels for the same arguments, run after run and in debug and
// release builds alike: the hashes are those of the pictures as first drawn (with Debian
// 12's cairo) and looked at. A change here is a change of a sample picture; look at the
// pictures before taking new values.
TEST(SampleScenes, SamePixelsEveryRun) {
    const std::vector<std::pair<Kind, std::uint64_t>> expected = {
        {Kind::entry, 0x232E00AE6021654EULL},       {Kind::livingRoom, 0x8CF1399B52F2DCE6ULL},
        {Kind::ceilingMark, 0xDEAEEFC9CDEB333AULL}, {Kind::kitchen, 0xB6DB78FB490DB9C2ULL},
        {Kind::bathroom, 0xBF7BF1D040AAD5C4ULL},    {Kind::bedroom, 0xC780AE51A811BE83ULL},
        {Kind::frontYard, 0x14538241B680A509ULL},   {Kind::backyard, 0x0E09FB1C03BE0E01ULL},
        {Kind::lawnBefore, 0xA720B8D21E5DBC3FULL},  {Kind::lawnAfter, 0x908A61A0E24E1FCAULL},
        {Kind::deckBefore, 0x6111A8CE6658C67EULL},  {Kind::deckAfter, 0xF6F3703852BDE35EULL},
    };
    for (const auto& [kind, hash] : expected) {
        std::optional<Bitmap> picture = SampleScenes::image(kind, 3, 160, 120);
        ASSERT_TRUE(picture) << SampleScenes::rawValue(kind);
        EXPECT_EQ(picture->width, 160);
        EXPECT_EQ(picture->height, 120);
        std::optional<Bitmap> again = SampleScenes::image(kind, 3, 160, 120);
        ASSERT_TRUE(again);
        EXPECT_EQ(pixelHash(*again), pixelHash(*picture)) << SampleScenes::rawValue(kind);
        EXPECT_EQ(pixelHash(*picture), hash)
            << SampleScenes::rawValue(kind) << " 0x" << std::hex << pixelHash(*picture);
    }
}

// A different variant changes the grain of every kind and nothing else in a room, while
// outside it also moves the clouds, patches, grass and blotches. Catches a variant that
// is ignored, or that reaches a room's shapes (the two kitchen and bedroom photos of the
// sample report must show the same room).
TEST(SampleScenes, VariantsChangeGrainAndOutsideShapes) {
    for (Kind kind : allCases<Kind>()) {
        std::optional<Bitmap> a = SampleScenes::image(kind, 5, 160, 120);
        std::optional<Bitmap> b = SampleScenes::image(kind, 6, 160, 120);
        ASSERT_TRUE(a && b);
        int most = 0;
        int changed = 0;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 160; ++x) {
                const int d = channelDistance(a->pixel(x, y), b->pixel(x, y));
                most = std::max(most, d);
                changed += d > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(changed, 160 * 120 / 2) << SampleScenes::rawValue(kind);
        if (SampleScenes::isRoom(kind)) {
            EXPECT_LE(most, grainReach) << SampleScenes::rawValue(kind);
        } else {
            EXPECT_GT(most, 60) << SampleScenes::rawValue(kind);
        }
    }
}

// One unmistakable spot of each kind, away from the darkened corners, in its colour give
// or take the grain: catches shapes drawn upside down, misplaced, in the wrong colour or
// in the wrong order, and (with the cloud) a generator drawn from in the wrong order.
TEST(SampleScenes, LandmarksSitWhereTheSceneSays) {
    struct Landmark {
        Kind kind;
        std::int64_t variant;
        double x, y;
        Rgb color;
        const char* what;
    };
    // The stain: two translucent ellipses over the ceiling colour.
    const double stain0 = 0.96 * 0.45 + 0.70 * 0.55;
    const double stain1 = 0.96 * 0.45 + 0.58 * 0.55;
    const double stain2 = 0.95 * 0.45 + 0.40 * 0.55;
    const std::vector<Landmark> landmarks = {
        {Kind::entry, 1, 800, 500, {0.45, 0.30, 0.22}, "door"},
        {Kind::entry, 1, 560, 700, {0.90, 0.88, 0.84}, "back wall"},
        {Kind::entry, 1, 800, 1100, {0.96, 0.96, 0.95}, "ceiling"},
        {Kind::entry, 1, 850, 200, {0.62, 0.45, 0.30}, "wood floor"},
        {Kind::livingRoom, 2, 800, 380, {0.35, 0.45, 0.55}, "sofa"},
        {Kind::livingRoom, 2, 655, 455, {0.42, 0.53, 0.63}, "cushion"},
        {Kind::livingRoom,
         2,
         720,
         740,
         {0.55 + 0.30 * 40 / 220, 0.75 + 0.17 * 40 / 220, 0.95 + 0.03 * 40 / 220},
         "window glass"},
        {Kind::ceilingMark,
         3,
         890,
         1005,
         {stain0 * 0.55 + 0.62 * 0.45, stain1 * 0.55 + 0.50 * 0.45, stain2 * 0.55 + 0.34 * 0.45},
         "stain"},
        {Kind::kitchen, 4, 600, 572, {0.30, 0.30, 0.32}, "counter top"},
        {Kind::kitchen, 4, 800, 470, {0.80, 0.70, 0.55}, "lower cabinets"},
        {Kind::kitchen, 4, 850, 130, {0.78, 0.78, 0.76}, "tile floor"},
        {Kind::bathroom, 5, 670, 415, {0.98, 0.98, 0.98}, "tub"},
        {Kind::bathroom, 5, 1060, 715, {0.80, 0.88, 0.92}, "mirror"},
        {Kind::bedroom, 6, 940, 250, {0.45, 0.55, 0.72}, "blanket"},
        {Kind::bedroom, 6, 940, 560, {0.55, 0.40, 0.30}, "headboard"},
        {Kind::frontYard, 1, 650, 600, {0.86, 0.82, 0.74}, "house wall"},
        {Kind::frontYard, 1, 800, 300, {0.78, 0.76, 0.72}, "front path"},
        {Kind::frontYard, 1, 800, 950, {0.36, 0.30, 0.30}, "roof"},
        {Kind::frontYard, 1, 984, 1055, {1, 1, 1}, "first cloud"},
        {Kind::backyard, 7, 917, 650, {0.92, 0.90, 0.86}, "fence picket"},
        {Kind::backyard, 7, 600, 300, {0.38, 0.60, 0.30}, "ground"},
        {Kind::lawnBefore, 8, 785, 700, {0.86, 0.82, 0.74}, "fence picket"},
        {Kind::lawnAfter, 9, 700, 100, {0.36, 0.70, 0.32}, "mown stripe"},
        {Kind::deckBefore, 10, 800, 153, {0.15, 0.13, 0.12}, "missing board"},
        {Kind::deckAfter, 11, 800, 200, {0.62, 0.40, 0.24}, "stained deck"},
        {Kind::deckAfter, 11, 450, 600, {0.84, 0.80, 0.72}, "house wall"},
    };
    for (const Landmark& l : landmarks) {
        std::optional<Bitmap> picture = SampleScenes::image(l.kind, l.variant, 400, 300);
        ASSERT_TRUE(picture);
        const std::uint32_t found = pixelAt(*picture, l.x, l.y);
        // Clouds are white at 85 per cent, over each other.
        const int tolerance = std::string_view(l.what) == "first cloud" ? 40 : grainReach + 2;
        EXPECT_LE(channelDistance(found, argb(l.color)), tolerance)
            << SampleScenes::rawValue(l.kind) << " " << l.what << ": 0x" << std::hex << found;
        EXPECT_EQ(found >> 24, 0xFFu);
    }
}

// A picture that is not 4:3 stretches the scene to fill it (the door stays in the middle
// of a wide picture) but not the grain, which keeps one texture pixel per picture pixel:
// along a flat wall its pattern repeats every 256 pixels.
TEST(SampleScenes, StretchedSceneUnstretchedGrain) {
    std::optional<Bitmap> wide = SampleScenes::image(Kind::entry, 1, 1024, 300);
    ASSERT_TRUE(wide);
    EXPECT_LE(channelDistance(pixelAt(*wide, 800, 500), argb({0.45, 0.30, 0.22})), grainReach + 2);
    // The right wall at the right edge, 761 units from the centre: 10.3 per cent vignette.
    const double keep = 1 - 0.22 * (0.761 - 0.55) / 0.45;
    EXPECT_LE(
        channelDistance(pixelAt(*wide, 1560, 600), argb({0.90 * 0.84 * keep, 0.88 * 0.84 * keep, 0.84 * 0.84 * keep})),
        grainReach + 3);

    // Scene height 820: the back wall, clear of the door, the hooks and the vignette.
    const int y = static_cast<int>((1200 - 820) * 300 / 1200);
    const int left = static_cast<int>(430 * 1024 / 1600);
    const int right = static_cast<int>(1170 * 1024 / 1600);
    ASSERT_GT(right - left, 256 + 100);
    int varied = 0;
    for (int x = left; x + 256 <= right; ++x) {
        EXPECT_EQ(wide->pixel(x, y), wide->pixel(x + 256, y)) << x;
        varied += wide->pixel(x, y) != wide->pixel(x + 1, y) ? 1 : 0;
    }
    EXPECT_GT(varied, 50) << "the wall carries grain";
}

// Sizes are truncated to whole pixels; sizes that make no bitmap give no picture rather
// than a crash or a huge allocation.
TEST(SampleScenes, Sizes) {
    std::optional<Bitmap> fractional = SampleScenes::image(Kind::kitchen, 4, 160.9, 120.99);
    std::optional<Bitmap> whole = SampleScenes::image(Kind::kitchen, 4, 160, 120);
    ASSERT_TRUE(fractional && whole);
    EXPECT_EQ(pixelHash(*fractional), pixelHash(*whole));

    std::optional<Bitmap> tiny = SampleScenes::image(Kind::frontYard, 1, 1, 1);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->pixel(0, 0) >> 24, 0xFFu);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (auto [w, h] : std::vector<std::pair<double, double>>{
             {0, 120}, {160, 0.5}, {-160, 120}, {nan, 120}, {160, infinity}, {1e12, 10}, {40000, 10}}) {
        EXPECT_FALSE(SampleScenes::image(Kind::entry, 1, w, h)) << w << " x " << h;
    }
}

}  // namespace
}  // namespace lumograph
