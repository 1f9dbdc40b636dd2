#include <gtest/gtest.h>

#include "photo_fitting.h"

namespace lumograph::app {
namespace {

// The box follows the photo's shown aspect, turned or not, in the area less its margins.
TEST(PhotoFitting, Table) {
    struct Row {
        double areaWidth, areaHeight;
        std::int64_t pixelWidth, pixelHeight;
        int turns;
        PhotoFitting::Fit fit;
    };
    const Row rows[] = {
        // A landscape photo turned once stands 3:4 in a 1000 x 800 box.
        {1064, 950, 4000, 3000, 1, {600, 800, true}},
        {1064, 950, 4000, 3000, 0, {1000, 750, false}},
        // Upside down keeps the unturned box; three turns stand it on its side again.
        {1064, 950, 4000, 3000, 2, {1000, 750, false}},
        {1064, 950, 4000, 3000, 3, {600, 800, true}},
        {1064, 950, 3000, 4000, 0, {600, 800, false}},
        // An unknown pixel size is boxed at 4:3, turned or not.
        {1064, 950, 0, 3000, 0, {1000, 750, false}},
        {1064, 950, 4000, 0, 1, {1000, 750, true}},
        {1064, 950, -5, -5, 0, {1000, 750, false}},
        // An area no larger than the margins, or smaller, gives an empty box, never a
        // negative one.
        {64, 150, 4000, 3000, 0, {0, 0, false}},
        {10, 10, 4000, 3000, 1, {0, 0, true}},
        {1064, 100, 4000, 3000, 0, {0, 0, false}},
        {0, 0, 0, 0, 0, {0, 0, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.areaWidth << "x" << row.areaHeight << " photo " << row.pixelWidth << "x"
                                        << row.pixelHeight << " turns " << row.turns);
        const PhotoFitting::Fit fit =
            PhotoFitting::fit(row.areaWidth, row.areaHeight, row.pixelWidth, row.pixelHeight, row.turns);
        EXPECT_DOUBLE_EQ(fit.width, row.fit.width);
        EXPECT_DOUBLE_EQ(fit.height, row.fit.height);
        EXPECT_EQ(fit.onSide, row.fit.onSide);
    }
}

}  // namespace
}  // namespace lumograph::app
