#include "lumograph/text/character_prefix.h"

#include <gtest/gtest.h>

#include <string>

#include "lumograph/text/unicode_scalars.h"

namespace lumograph::text {
namespace {

// Cuts never split a character: a decomposed accent, a flag or an emoji family stays
// whole, whether the limit is a count of characters or of bytes.
TEST(CharacterPrefix, CutsBetweenCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 18 bytes, one character
    const std::string text = "e\u0301" + family + "x";
    EXPECT_EQ(firstCharacters(text, 0), "");
    EXPECT_EQ(firstCharacters(text, 1), "e\u0301");
    EXPECT_EQ(firstCharacters(text, 2), "e\u0301" + family);
    EXPECT_EQ(firstCharacters(text, 3), text);
    EXPECT_EQ(firstCharacters(text, 99), text);

    EXPECT_EQ(prefixWithinBytes(text, 2), "");
    EXPECT_EQ(prefixWithinBytes(text, 3), "e\u0301");
    EXPECT_EQ(prefixWithinBytes(text, 20), "e\u0301");
    EXPECT_EQ(prefixWithinBytes(text, 21), "e\u0301" + family);
    EXPECT_EQ(prefixWithinBytes(text, text.size()), text);
    EXPECT_EQ(prefixWithinBytes("", 0), "");
}

// Decoding never yields an invalid scalar: each ill-formed sequence is one U+FFFD, and
// encoding the result gives valid UTF-8 back.
TEST(UnicodeScalars, IllFormedUTF8BecomesReplacementCharacters) {
    EXPECT_EQ(decodedUTF8("a\xC3\xA9"), U"a\u00E9");
    EXPECT_EQ(decodedUTF8("a\xC3"), U"a\uFFFD");
    EXPECT_EQ(decodedUTF8("\xED\xA0\x80z"), U"\uFFFD\uFFFD\uFFFDz");  // an encoded surrogate
    EXPECT_EQ(encodedUTF8(U"\u00E9\U0001F373"), "\xC3\xA9\xF0\x9F\x8D\xB3");
    EXPECT_EQ(encodedUTF8(std::u32string{char32_t{0xD800}, char32_t{0x110000}}), "\uFFFD\uFFFD");
}

// The classes behind file-name cleaning: controls and invisible format characters, and
// blanks of every width but not line breaks.
TEST(UnicodeScalars, Classes) {
    for (char32_t c : {U'\0', U'\t', U'\n', U'\x7F', U'\u0085', U'\u200D', U'\u202E', U'\u00AD'}) {
        EXPECT_TRUE(isControlOrFormat(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U' ', U'-', U'\u00E9'}) EXPECT_FALSE(isControlOrFormat(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u2003', U'\u3000'}) EXPECT_TRUE(isWhitespace(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'\n', U'\r', U'.', U'a'}) EXPECT_FALSE(isWhitespace(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace lumograph::text
