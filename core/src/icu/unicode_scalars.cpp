/*
 * Converts between UTF-8 and code points and sorts code points by general category. Both
 * directions put U+FFFD in place of what is not a valid scalar, so neither fails.
 */
#include "lumograph/text/unicode_scalars.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace lumograph::text {

std::u32string decodedUTF8(std::string_view utf8) {
    std::u32string scalars;
    // A scalar takes at least one byte, so the byte count is enough room and the string does not
    // grow again.
    scalars.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const std::size_t length = utf8.size();
    std::size_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        // U8_NEXT reads one scalar, or the maximal ill-formed subsequence as a negative value.
        U8_NEXT(bytes, offset, length, c);
        scalars.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return scalars;
}

std::string encodedUTF8(std::u32string_view scalars) {
    std::string utf8;
    utf8.reserve(scalars.size());
    for (char32_t scalar : scalars) {
        auto c = static_cast<UChar32>(scalar);
        // The replacement has to come first, because U8_APPEND_UNSAFE checks nothing.
        if (scalar > 0x10FFFF || U_IS_SURROGATE(c)) c = 0xFFFD;
        char buffer[U8_MAX_LENGTH];
        std::int32_t used = 0;
        U8_APPEND_UNSAFE(buffer, used, c);
        utf8.append(buffer, static_cast<std::size_t>(used));
    }
    return utf8;
}

bool isControlOrFormat(char32_t scalar) {
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

bool isWhitespace(char32_t scalar) {
    // Tab is a control character by category, so it is named apart; line breaks do not count.
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

}  // namespace lumograph::text
