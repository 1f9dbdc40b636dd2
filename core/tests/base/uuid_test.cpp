/*
 * Checks that random ids print in the standard 36-character form without repeating, and that
 * parsing reads well-formed text in either case but refuses other shapes.
 */
#include "lumograph/base/uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace lumograph {
namespace {

// Random ids are version 4 with the RFC 4122 variant, upper-case, and unique.
TEST(Uuid, RandomIsVersion4UpperCaseAndUnique) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        Uuid id = Uuid::random();
        std::string text = id.toString();
        ASSERT_EQ(text.size(), 36u);
        // The 8-4-4-4-12 layout puts the third group at 8+1+4+1 = 14, where the version digit
        // stands, and the fourth at 19, whose top bits 10 allow just 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        EXPECT_TRUE(seen.insert(id).second);
    }
}

// Parsing accepts either case and the exact 8-4-4-4-12 form, nothing else.
TEST(Uuid, ParseAcceptsOnlyTheStandardForm) {
    auto upper = Uuid::parse("6B1F2C3A-0000-4000-8000-00000000000A");
    auto lower = Uuid::parse("6b1f2c3a-0000-4000-8000-00000000000a");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(lower->toString(), "6B1F2C3A-0000-4000-8000-00000000000A");

    // The last entry is also 36 characters long, so a length check alone would let it through.
    for (const char* bad : {"", "6B1F2C3A00004000800000000000000A", "{6B1F2C3A-0000-4000-8000-00000000000A}",
                            "6B1F2C3A-0000-4000-8000-00000000000G", "6B1F2C3A-0000-4000-8000_00000000000A",
                            "6B1F2C3A-0000-4000-8000-00000000000A ", " 6B1F2C3A-0000-4000-8000-00000000000"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace lumograph
