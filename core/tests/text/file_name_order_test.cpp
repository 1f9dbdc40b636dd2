#include "lumograph/text/file_name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumograph::text {
namespace {

// Runs of digits compare by value and letter case is ignored, as a file manager lists names.
TEST(FileNameOrder, NumbersByValueCaseIgnored) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"IMG_2.jpg", "IMG_10.jpg", -1}, {"img_10.jpg", "IMG_9.jpg", 1}, {"Kitchen", "kitchen", 0},
        {"a", "B", -1},                  {"B", "a", 1},                  {"photo 2", "photo 10", -1},
        {"x/y 3/a.jpg", "x/y 20/a.jpg", -1}, {"", "a", -1},
    };
    for (const Case& c : cases) {
        const int result = compareFileNames(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// A stable sort by this order keeps names that compare equal in their original order.
TEST(FileNameOrder, SortsStably) {
    std::vector<std::string> names{"IMG_10.JPG", "b.jpg", "IMG_2.jpg", "B.JPG", "img_1.jpg"};
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return fileNameBefore(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"b.jpg", "B.JPG", "img_1.jpg", "IMG_2.jpg", "IMG_10.JPG"}));
}

}  // namespace
}  // namespace lumograph::text
