/*
 * Extends a running CRC-32 eight bytes at a time through compile-time tables, then singly for the
 * last zero to seven.
 */
#include "lumograph/archive/crc32.h"

namespace lumograph::CRC32 {
namespace {

constexpr Tables tables = makeTables();

}  // namespace

std::uint32_t update(std::uint32_t crc, const void* bytes, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Undoes the inversion made on return, so one call's result can be passed in to continue.
    std::uint32_t c = ~crc;
    while (count >= 8) {
        // Assembled by shifts, so host byte order and alignment do not matter.
        const std::uint32_t low = c ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                       static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        c = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
            tables[4][low >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
        p += 8;
        count -= 8;
    }
    while (count > 0) {
        c = tables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
        ++p;
        --count;
    }
    return ~c;
}

}  // namespace lumograph::CRC32
