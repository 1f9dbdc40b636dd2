#include <gtest/gtest.h>

#include "boot_clock_sleeper.h"
#include "qt/qt_test_support.h"

namespace lumograph::app::testing {
namespace {

using namespace std::chrono_literals;
using lumograph::testing::waitUntil;

// Each pause wakes exactly once; a pause still pending when the sleeper goes never wakes.
TEST(BootClockSleeper, WakesOnceAndNotAfterDestruction) {
    auto sleeper = std::make_unique<BootClockSleeper>();
    int first = 0, second = 0, dropped = 0;
    sleeper->sleep(5ms, [&] { ++first; });
    sleeper->sleep(0ms, [&] { ++second; });
    ASSERT_TRUE(waitUntil([&] { return first == 1 && second == 1; }));
    lumograph::testing::spin(30);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    sleeper->sleep(10ms, [&] { ++dropped; });
    sleeper.reset();
    lumograph::testing::spin(50);
    EXPECT_EQ(dropped, 0);
}

}  // namespace
}  // namespace lumograph::app::testing
