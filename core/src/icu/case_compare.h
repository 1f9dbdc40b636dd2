#pragma once

#include <string>
#include <string_view>

// Case rules the photo metadata needs beyond text/text_rules.h. UTF-8 in and out; safe
// from any thread.
namespace lumograph::unicode {

// Full Unicode upper-casing, locale-independent ("s" and "ſ" both give "S").
std::string uppercased(std::string_view utf8);

// Whether the lower-cased `text` begins with the lower-cased `prefix`, comparing whole
// characters (grapheme clusters) by canonical equivalence: a decomposed "é" matches a
// composed one, and "e" is no prefix of "é". Always true for an empty prefix.
bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix);

}  // namespace lumograph::unicode
