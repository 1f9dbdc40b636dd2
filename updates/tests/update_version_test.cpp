#include "updates/framework/update_version.h"

#include <gtest/gtest.h>

namespace lumograph::updates {
namespace {

// Versions compare number by number, never as text ("1.10" is newer than "1.9").
TEST(UpdateVersionTest, ComparesNumerically) {
    struct Row { const char* a; const char* b; int sign; };
    const Row rows[] = {
        {"1.10", "1.9", 1}, {"1.2", "1.2.0", 0}, {"2", "1.99.99.99", 1},
        {"0.9.1", "0.10", -1}, {"007", "7", 0}, {"1.0.0.1", "1", 1},
    };
    for (const Row& row : rows) {
        auto result = UpdateVersion::compare(QString::fromLatin1(row.a), QString::fromLatin1(row.b));
        ASSERT_TRUE(result.has_value()) << row.a << " " << row.b;
        EXPECT_EQ((*result > 0) - (*result < 0), row.sign) << row.a << " " << row.b;
    }
}

// Anything but one to four dotted whole numbers is refused, so a feed cannot smuggle a
// version that sorts oddly.
TEST(UpdateVersionTest, RefusesMalformedVersions) {
    for (const char* text : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "-1", "+1", "1 .2",
                             "1.2a", "1e3", "1234567890", "١.٢"}) {
        EXPECT_FALSE(UpdateVersion::parse(QString::fromUtf8(text)).has_value()) << text;
    }
    EXPECT_EQ(UpdateVersion::parse("4294967295"), std::nullopt);  // ten digits
    EXPECT_EQ(UpdateVersion::parse("999999999"), (std::vector<std::uint32_t>{999999999}));
}

}  // namespace
}  // namespace lumograph::updates
