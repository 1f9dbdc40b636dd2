#include "lumograph/archive/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace lumograph {
namespace {

// The textbook bit-at-a-time CRC-32, to hold the sliced one against.
std::uint32_t bitwiseCRC(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

std::uint32_t crcOf(std::string_view text) { return CRC32::update(0, text.data(), text.size()); }

// Published check values: a wrong polynomial, reflection or final inversion shows here.
TEST(CRC32, KnownValues) {
    EXPECT_EQ(crcOf(""), 0x00000000u);
    EXPECT_EQ(crcOf("hello"), 0x3610A686u);
    EXPECT_EQ(crcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(crcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Every length around the 8-byte steps and every split point of an update give the plain
// CRC: catches wrong table order or byte lanes in the sliced loop and a lost running value.
TEST(CRC32, SlicedUpdatesMatchBitwiseCRC) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> data(300);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::uint32_t expected = bitwiseCRC(data.data(), length);
        for (std::size_t split = 0; split <= length; ++split) {
            const std::uint32_t first = CRC32::update(0, data.data(), split);
            EXPECT_EQ(CRC32::update(first, data.data() + split, length - split), expected)
                << "length " << length << " split " << split;
        }
    }
    EXPECT_EQ(CRC32::update(0, std::span<const std::uint8_t>(data)), bitwiseCRC(data.data(), data.size()));
}

}  // namespace
}  // namespace lumograph
