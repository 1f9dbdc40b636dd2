/*
 * Fixes the text rules with literal inputs: case folding, character counting, character classes,
 * trimming and extension removal. Many inputs lie outside ASCII, where byte-wise code would give
 * other answers. The functions are called directly and the tests share no state.
 */
#include "lumograph/text/text_rules.h"

#include <gtest/gtest.h>

#include "lumograph/text/file_names.h"

namespace lumograph::text {
namespace {

// Lower-casing follows Unicode, not the C library (which leaves non-ASCII alone).
TEST(TextRules, LowercasedIsUnicode) {
    EXPECT_EQ(lowercased("Kitchen BEFORE"), "kitchen before");
    EXPECT_EQ(lowercased("ÄRGER ÉTÉ"), "ärger été");
    EXPECT_EQ(lowercased("ΣΟΦΊΑ"), "σοφία");
    EXPECT_TRUE(equalIgnoringCase("before WORK", "Before work"));
    EXPECT_FALSE(equalIgnoringCase("Bedroom 1", "Bedroom 2"));
}

// Characters are grapheme clusters: a flag, a decomposed accent and a family emoji each count once.
TEST(TextRules, CharactersAreGraphemeClusters) {
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("abc"), 3u);
    EXPECT_EQ(characterCount("e\u0301"), 1u);
    EXPECT_EQ(characterCount("\U0001F1E9\U0001F1EA"), 1u);
    // Three emoji and two zero-width joiners, five code points, form one cluster; the x is the
    // second.
    EXPECT_EQ(characterCount("\U0001F468\u200D\U0001F469\u200D\U0001F467x"), 2u);
    // Unicode's segmentation rules do not break between CR and LF.
    EXPECT_EQ(characterCount("\r\n"), 1u);
}

TEST(TextRules, CharacterClasses) {
    EXPECT_TRUE(isLetter(U'a'));
    EXPECT_TRUE(isLetter(U'ж'));
    EXPECT_FALSE(isLetter(U'_'));
    EXPECT_TRUE(isNumber(U'7'));
    EXPECT_TRUE(isNumber(U'\u0663'));  // Arabic-Indic three
    EXPECT_TRUE(isNumber(U'\u00BD'));  // one half
    EXPECT_FALSE(isNumber(U'#'));
}

TEST(TextRules, TrimsOnlySpacesAndTabs) {
    EXPECT_EQ(trimmedSpacesAndTabs(" \t Kitchen \t"), "Kitchen");
    // Line breaks stay here; trimmedWhitespaceAndNewlines() is the one that removes them.
    EXPECT_EQ(trimmedSpacesAndTabs("\nKitchen\n"), "\nKitchen\n");
    EXPECT_EQ(trimmedSpacesAndTabs("  "), "");
}

TEST(TextRules, TrimsUnicodeWhitespaceAndLineBreaks) {
    // A no-break space and a line separator are trimmed at the ends, while the double space inside
    // is kept.
    EXPECT_EQ(trimmedWhitespaceAndNewlines("\n\t\u00A0 Kitchen  sink\u2028\r\n"), "Kitchen  sink");
    EXPECT_EQ(trimmedWhitespaceAndNewlines(" \n "), "");
    EXPECT_EQ(trimmedWhitespaceAndNewlines("\u00E9"), "\u00E9");
}

TEST(FileNames, RemovesOnlyTheLastExtension) {
    EXPECT_EQ(removingLastExtension("IMG_0042.HEIC"), "IMG_0042");
    EXPECT_EQ(removingLastExtension("archive.tar.gz"), "archive.tar");
    // A name without a dot comes back unchanged.
    EXPECT_EQ(removingLastExtension("README"), "README");
}

}  // namespace
}  // namespace lumograph::text
