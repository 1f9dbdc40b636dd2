#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The CRC-32 of the ZIP format (reflected polynomial 0xEDB88320, initial value and final
// exclusive-or 0xFFFFFFFF), computed eight bytes per table step ("slicing by 8").
// Stateless; the tables are constant, so any thread may call at any time.
namespace lumograph::CRC32 {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the classic byte table; table k + 1 advances table k by one more zero byte.
constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t k = 0; k + 1 < tables.size(); ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k][i];
            tables[k + 1][i] = tables[0][previous & 0xFF] ^ (previous >> 8);
        }
    }
    return tables;
}

// The CRC of everything seen so far, given the CRC of what came before (0 to start) and
// the next bytes. Updating slice by slice gives the CRC of the whole.
std::uint32_t update(std::uint32_t crc, const void* bytes, std::size_t count);

inline std::uint32_t update(std::uint32_t crc, std::span<const std::uint8_t> data) {
    return update(crc, data.data(), data.size());
}

}  // namespace lumograph::CRC32
