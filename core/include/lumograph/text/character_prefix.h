#pragma once

#include <cstddef>
#include <string_view>

// Cutting UTF-8 text between characters as the user sees them (grapheme clusters), never
// inside one: a flag, an accented letter written with a combining mark or an emoji
// family stays whole or goes whole. The results are views into the argument. Safe to
// call from any thread.
namespace lumograph::text {

// The first `count` characters; the whole text when it has no more than that.
std::string_view firstCharacters(std::string_view utf8, std::size_t count);

// The longest run of whole characters from the start whose UTF-8 form fits in
// `maxBytes` bytes; empty when even the first character does not fit.
std::string_view prefixWithinBytes(std::string_view utf8, std::size_t maxBytes);

}  // namespace lumograph::text
