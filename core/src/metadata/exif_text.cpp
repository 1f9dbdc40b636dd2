/*
 * Decodes raw metadata bytes into UTF-8 text. textFromBytes cuts at the first NUL and has the rest
 * checked as a whole: one malformed sequence makes every byte count as a single ISO 8859-1
 * character, so the two readings never mix within a text.
 */
#include "metadata/exif_text.h"

#include <cstdint>

namespace lumograph::exif {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t minimum = 0;
        // 0xC0 and 0xC1 could only start overlong forms, so they are rejected along with stray
        // continuation bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2, codePoint = c & 0x1F, minimum = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3, codePoint = c & 0x0F, minimum = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4, codePoint = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // Rejects a sequence cut off by the end and keeps text[i + k] in bounds.
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if (!isContinuation(next)) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The minimum exposes overlong forms: E0 80 80 decodes to 0, below 0x800.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::string textFromBytes(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            text += byte;
        } else {
            // 0x80 to 0xFF take two bytes each: 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

}  // namespace lumograph::exif
