#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "lumograph/image/decode_budget.h"

namespace lumograph::app::testing {

// The shared decode budget shrunk to a byte and held whole by a thread of its own until
// letGo(), so that every picture decoded whole waits for its turn meanwhile. It lets go by
// itself after `most`, so that a main thread caught waiting for the budget fails a test
// instead of hanging it; timedOut() tells. The budget's size comes back when it goes.
class HeldDecodeBudget {
public:
    explicit HeldDecodeBudget(std::chrono::milliseconds most = std::chrono::seconds(5))
        : saved_(DecodeBudget::shared().capacity()) {
        DecodeBudget::shared().setCapacity(1);
        thread_ = std::thread([this, most] {
            std::optional<DecodeBudget::Lease> lease = DecodeBudget::shared().acquire(1);
            std::unique_lock lock(mutex_);
            holding_ = true;
            changed_.notify_all();
            timedOut_ = !changed_.wait_for(lock, most, [this] { return letGo_; });
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    HeldDecodeBudget(const HeldDecodeBudget&) = delete;
    HeldDecodeBudget& operator=(const HeldDecodeBudget&) = delete;
    ~HeldDecodeBudget() {
        letGo();
        DecodeBudget::shared().setCapacity(saved_);
    }

    void letGo() {
        {
            std::lock_guard lock(mutex_);
            letGo_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    bool timedOut() const {
        std::lock_guard lock(mutex_);
        return timedOut_;
    }

private:
    std::int64_t saved_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false, letGo_ = false, timedOut_ = false;
    std::thread thread_;
};

}  // namespace lumograph::app::testing
