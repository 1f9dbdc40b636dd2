#include "icu/text_direction.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace lumograph::unicode {
namespace {

// Calls `visit(direction)` for each code point from `offset` until it returns true; the
// offset after that code point, or npos when none.
template <class Visit>
std::size_t scan(std::string_view utf8, std::size_t offset, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    auto at = static_cast<std::int32_t>(offset);
    while (at < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c >= 0 && visit(u_charDirection(c))) return static_cast<std::size_t>(at);
    }
    return std::string_view::npos;
}

}  // namespace

bool hasRightToLeft(std::string_view utf8) {
    return scan(utf8, 0, [](UCharDirection d) {
        switch (d) {
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
            case U_ARABIC_NUMBER:
            case U_LEFT_TO_RIGHT_EMBEDDING:
            case U_LEFT_TO_RIGHT_OVERRIDE:
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_POP_DIRECTIONAL_FORMAT:
            case U_LEFT_TO_RIGHT_ISOLATE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
            case U_POP_DIRECTIONAL_ISOLATE: return true;
            default: return false;
        }
    }) != std::string_view::npos;
}

std::size_t afterStrongCharacter(std::string_view utf8, std::size_t from) {
    // Back to the start of the code point `from` falls in.
    while (from > 0 && from < utf8.size() && (static_cast<std::uint8_t>(utf8[from]) & 0xC0) == 0x80) --from;
    const std::size_t end = scan(utf8, from, [](UCharDirection d) {
        return d == U_LEFT_TO_RIGHT || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
    });
    return end == std::string_view::npos ? utf8.size() : end;
}

}  // namespace lumograph::unicode
