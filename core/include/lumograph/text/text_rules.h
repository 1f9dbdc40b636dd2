#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Unicode text rules used across the report model: case mapping, characters as the user
// sees them (grapheme clusters) and character classes. All functions take and give
// UTF-8; invalid bytes read as U+FFFD. Safe to call from any thread.
namespace lumograph::text {

// Full Unicode lower-casing, locale-independent ("STRASSE" -> "strasse", "Σ" -> "σ").
std::string lowercased(std::string_view utf8);

// Canonically composed (NFC): canonically equivalent texts, such as a decomposed and a
// composed "é", become the same bytes.
std::string composed(std::string_view utf8);

// Case-insensitive equality as the report model uses it: both texts lower-cased, then
// compared exactly.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Removes spaces and tabs at both ends; line breaks stay.
std::string_view trimmedSpacesAndTabs(std::string_view utf8);

// Removes Unicode white space and line breaks at both ends.
std::string_view trimmedWhitespaceAndNewlines(std::string_view utf8);

// The lines of a text, split at every line break: CR LF, CR, LF, vertical tab, form feed,
// NEL, U+2028 and U+2029. A text with n line breaks has n + 1 lines, empty ones included.
std::vector<std::string_view> lines(std::string_view utf8);

// Calls `visit` for each grapheme cluster with its bytes and its first code point.
void forEachCharacter(std::string_view utf8,
                      const std::function<void(std::string_view character, char32_t first)>& visit);

// The number of grapheme clusters.
std::size_t characterCount(std::string_view utf8);

// Unicode's Alphabetic property.
bool isLetter(char32_t codePoint);
// Any Unicode numeric type: digits of every script, fractions, roman numerals.
bool isNumber(char32_t codePoint);

}  // namespace lumograph::text
