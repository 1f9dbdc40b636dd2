#include "lumograph/image/decode_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "lumograph/image/pdf_pictures.h"
#include "lumograph/image/photo_images.h"
#include "support/scratch_files.h"
#include "support/test_images.h"
#include "vips/picture_steps.h"

namespace lumograph {
namespace {

using namespace std::chrono_literals;

// A request running on another thread, whose lease is kept until the test lets it go.
struct Request {
    std::promise<void> letGo;
    std::atomic<bool> granted = false;
    std::atomic<bool> refused = false;
    std::thread thread;

    Request(DecodeBudget& budget, std::int64_t bytes, std::stop_token stop = {}) {
        thread = std::thread([this, &budget, bytes, stop, done = letGo.get_future()]() mutable {
            std::optional<DecodeBudget::Lease> lease = budget.acquire(bytes, stop);
            (lease ? granted : refused) = true;
            if (lease) done.wait();
        });
    }
    ~Request() {
        release();
        thread.join();
    }
    void release() {
        try {
            letGo.set_value();
        } catch (const std::future_error&) {
        }
    }
    // Whether it is granted within a few seconds (a request that must wait is checked by
    // staying ungranted over a short while instead).
    bool grantedSoon() const {
        for (int i = 0; i < 500 && !granted; ++i) std::this_thread::sleep_for(10ms);
        return granted;
    }
    bool stillWaitingAfterAWhile() const {
        std::this_thread::sleep_for(100ms);
        return !granted && !refused;
    }
};

// Requests share the budget while they fit, wait while they do not, and are served in the
// order they came: a small request does not overtake a larger one waiting before it.
TEST(DecodeBudget, RequestsTakeTurnsInOrder) {
    DecodeBudget budget(100);
    std::optional<DecodeBudget::Lease> first = budget.acquire(60);
    ASSERT_TRUE(first);
    EXPECT_EQ(budget.heldBytes(), 60);

    {
        Request beside(budget, 40);
        EXPECT_TRUE(beside.grantedSoon());
    }
    EXPECT_EQ(budget.heldBytes(), 60);

    Request large(budget, 60);
    EXPECT_TRUE(large.stillWaitingAfterAWhile());
    Request small(budget, 10);  // would fit beside the first, but comes after the large one
    EXPECT_TRUE(small.stillWaitingAfterAWhile());

    first.reset();
    EXPECT_TRUE(large.grantedSoon());
    EXPECT_TRUE(small.grantedSoon());
    EXPECT_EQ(budget.mostLeasesAtOnce(), 2);
}

// A request larger than the whole budget goes when nothing else is held, and alone.
TEST(DecodeBudget, OversizeRequestGoesAlone) {
    DecodeBudget budget(100);
    {
        std::optional<DecodeBudget::Lease> held = budget.acquire(10);
        Request giant(budget, 1000);
        EXPECT_TRUE(giant.stillWaitingAfterAWhile());
        held.reset();
        EXPECT_TRUE(giant.grantedSoon());
        EXPECT_EQ(budget.heldBytes(), 1000);

        Request next(budget, 1);
        EXPECT_TRUE(next.stillWaitingAfterAWhile());
        giant.release();
        EXPECT_TRUE(next.grantedSoon());
    }
    EXPECT_EQ(budget.mostLeasesAtOnce(), 1);
    EXPECT_EQ(budget.heldBytes(), 0);
}

// Leases give their bytes back once, when the last owner of a moved lease is destroyed.
TEST(DecodeBudget, LeasesReleaseOnDestruction) {
    DecodeBudget budget(100);
    {
        std::optional<DecodeBudget::Lease> a = budget.acquire(70);
        ASSERT_TRUE(a);
        DecodeBudget::Lease moved = std::move(*a);
        a.reset();
        EXPECT_EQ(budget.heldBytes(), 70);
        EXPECT_EQ(budget.heldLeases(), 1);

        std::optional<DecodeBudget::Lease> b = budget.acquire(30);
        ASSERT_TRUE(b);
        moved = std::move(*b);  // gives back the 70 it held
        EXPECT_EQ(budget.heldBytes(), 30);
        EXPECT_EQ(budget.heldLeases(), 1);
    }
    EXPECT_EQ(budget.heldBytes(), 0);
    EXPECT_EQ(budget.heldLeases(), 0);
    EXPECT_TRUE(budget.acquire(0));  // at least one byte, granted at once when free
}

// A stopped wait returns without a lease and leaves the line, so those behind it go.
TEST(DecodeBudget, StoppedWaitReturnsWithoutLease) {
    DecodeBudget budget(100);
    {
        std::optional<DecodeBudget::Lease> held = budget.acquire(100);
        std::stop_source stop;
        Request stopped(budget, 50, stop.get_token());
        EXPECT_TRUE(stopped.stillWaitingAfterAWhile());
        Request behind(budget, 50);
        stop.request_stop();
        for (int i = 0; i < 500 && !stopped.refused; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(stopped.refused);
        EXPECT_FALSE(stopped.granted);
        EXPECT_EQ(budget.heldLeases(), 1);

        held.reset();
        EXPECT_TRUE(behind.grantedSoon());
    }
    // A request whose stop came before it waits is refused at once.
    std::optional<DecodeBudget::Lease> blocker = budget.acquire(100);
    std::stop_source already;
    already.request_stop();
    EXPECT_FALSE(budget.acquire(1, already.get_token()));
    EXPECT_EQ(budget.heldLeases(), 1);
}

// A request stopped before it reaches the line is refused even when the budget is free, so
// that a decode dropped on its way to the line is not run just because the line emptied.
TEST(DecodeBudget, AStoppedRequestIsRefusedWhenTheBudgetIsFree) {
    DecodeBudget budget(100);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(budget.acquire(10, stop.get_token()));
    EXPECT_EQ(budget.heldLeases(), 0);
    EXPECT_EQ(budget.leasesGranted(), 0u);
    EXPECT_TRUE(budget.acquire(10));
}

// Turning away the requests waiting (an application on its way out) refuses them all at
// once; a request made afterwards is served as usual.
TEST(DecodeBudget, TurnedAwayWaitsReturnWithoutLeases) {
    DecodeBudget budget(100);
    std::optional<DecodeBudget::Lease> held = budget.acquire(100);
    Request first(budget, 60);
    Request second(budget, 60);
    EXPECT_TRUE(first.stillWaitingAfterAWhile());
    budget.turnAwayWaiting();
    for (int i = 0; i < 500 && !(first.refused && second.refused); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(first.refused);
    EXPECT_TRUE(second.refused);
    EXPECT_EQ(budget.heldLeases(), 1);

    held.reset();
    Request later(budget, 60);
    EXPECT_TRUE(later.grantedSoon());
}

// The shared budget set to a byte for the test, and back after it.
class TinySharedBudget : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DecodeBudget::shared().capacity();
        DecodeBudget::shared().setCapacity(1);
        DecodeBudget::shared().resetMost();
    }
    void TearDown() override { DecodeBudget::shared().setCapacity(saved_); }

private:
    std::int64_t saved_ = 0;
};

// Pictures decoded whole (a progressive JPEG, an interlaced PNG) lease from the shared
// budget and take turns when it holds one at a time, in thumbnails and PDF pictures made
// at once on several threads; a JPEG that shrinks while it loads leases nothing.
TEST_F(TinySharedBudget, WholeDecodesTakeTurns) {
    testing::TemporaryDirectory folder;
    struct Picture {
        const char* suffix;
        bool whole;
    };
    const std::vector<Picture> pictures = {
        {".jpg[interlace]", true}, {".png[interlace]", true}, {".jpg", false}, {".png", false}};
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        std::optional<testing::Bytes> bytes = testing::encodedImage(pictures[i].suffix, 900, 700);
        ASSERT_TRUE(bytes) << pictures[i].suffix;
        files.push_back(folder.path() / ("picture" + std::to_string(i) + (i % 2 == 0 ? ".jpg" : ".png")));
        testing::writeFile(files.back(), *bytes);

        vips::SourcePtr source = vips::openFileSource(files.back());
        vips::ImagePtr header = vips::openAnyHeader(source.get());
        ASSERT_TRUE(header);
        EXPECT_EQ(vips::wholeDecodeBytes(header.get()) > 0, pictures[i].whole) << pictures[i].suffix;
    }

    const std::uint64_t before = DecodeBudget::shared().leasesGranted();
    std::atomic<int> made = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (const std::filesystem::path& file : files) {
                    if (t % 2 == 0 ? PhotoImages::thumbnail(file, 120).has_value()
                                   : PhotoImages::pdfPictures(file, 300, 0.8, 100, 0.8).has_value()) {
                        ++made;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(made, 4 * 3 * static_cast<int>(files.size()));
    // Two of the four pictures are decoded whole, by each thread in each round.
    EXPECT_EQ(DecodeBudget::shared().leasesGranted() - before, 4u * 3u * 2u);
    EXPECT_EQ(DecodeBudget::shared().mostLeasesAtOnce(), 1);
    EXPECT_EQ(DecodeBudget::shared().heldLeases(), 0);
}

}  // namespace
}  // namespace lumograph
