#pragma once

#include <string>
#include <string_view>

// Text as a sequence of Unicode scalars, and the scalar classes that file names care
// about. Safe to call from any thread.
namespace lumograph::text {

// The scalars of UTF-8 text. Each ill-formed byte sequence reads as one U+FFFD, so the
// result always encodes back to valid UTF-8.
std::u32string decodedUTF8(std::string_view utf8);

// The UTF-8 form of the scalars. A value that is not a scalar (a surrogate, or above
// U+10FFFF) is written as U+FFFD.
std::string encodedUTF8(std::u32string_view scalars);

// General categories Cc and Cf: control characters (NUL, tab, line breaks, DEL, C1) and
// invisible format characters (zero-width joiners, direction marks and overrides).
bool isControlOrFormat(char32_t scalar);

// General category Zs (blanks of every width, the no-break space among them) and the
// tab; line breaks are not whitespace here.
bool isWhitespace(char32_t scalar);

}  // namespace lumograph::text
