#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "large_image_loader.h"
#include "lumograph/image/decode_budget.h"
#include "model_fixture.h"
#include "support/test_images.h"

namespace lumograph::app::testing {
namespace {

// The shared decode budget shrunk to a byte and held whole by the test, so that every
// picture decoded whole waits for its turn until the test lets it go.
class HeldBudget : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DecodeBudget::shared().capacity();
        DecodeBudget::shared().setCapacity(1);
        held_ = DecodeBudget::shared().acquire(1);
        ASSERT_TRUE(held_);
    }
    void TearDown() override {
        held_.reset();
        QThreadPool::globalInstance()->waitForDone(30000);
        DecodeBudget::shared().setCapacity(saved_);
    }
    void letGo() { held_.reset(); }

private:
    std::int64_t saved_ = 0;
    std::optional<DecodeBudget::Lease> held_;
};

// Loads of a progressive JPEG (decoded whole, under the budget) asked one after another
// while the budget is held: once it is let go, only the newest size is decoded; the
// loads it replaced left the line without a turn.
TEST_F(HeldBudget, ANewerLoadDropsTheOneWaitingForItsTurn) {
    TemporaryDirectory folder;
    const std::filesystem::path file = folder.path() / "progressive.jpg";
    writeFile(file, *encodedImage(".jpg[interlace]", 1600, 1200));
    const std::uint64_t before = DecodeBudget::shared().leasesGranted();

    LargeImageLoader loader;
    for (int pixels : {256, 512, 768, 1024}) {
        loader.load(testID(1), file, pixels);
        spin(50);  // each reaches the budget's line before the next comes
    }
    letGo();
    ASSERT_TRUE(waitUntil([&] { return !loader.image().isNull(); }));
    EXPECT_EQ(std::max(loader.image().width(), loader.image().height()), 1024);
    // Whatever was still on its way has ended.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(DecodeBudget::shared().leasesGranted() - before, 1u);
}

// Cancelling, and the loader's end, drop a load waiting for its turn too.
TEST_F(HeldBudget, CancelAndTheLoadersEndDropTheWaitingLoad) {
    TemporaryDirectory folder;
    const std::filesystem::path file = folder.path() / "progressive.jpg";
    writeFile(file, *encodedImage(".jpg[interlace]", 800, 600));
    const std::uint64_t before = DecodeBudget::shared().leasesGranted();
    {
        LargeImageLoader cancelled;
        cancelled.load(testID(1), file, 512);
        spin(50);
        cancelled.cancel();
        LargeImageLoader gone;
        gone.load(testID(2), file, 512);
        spin(50);
    }
    letGo();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
    EXPECT_EQ(DecodeBudget::shared().leasesGranted() - before, 0u);
}

}  // namespace
}  // namespace lumograph::app::testing
