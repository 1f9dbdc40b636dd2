// How much the process holds on its heap, and the most it held while something ran.
// Under AddressSanitizer the count comes from its allocator (freed blocks waiting in its
// quarantine are not counted), otherwise from glibc's arenas and mapped blocks.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// GCC ships no header for it; libasan exports it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace lumograph::testing {

// What one network request may hold beyond its size cap: Qt's socket and reply buffers
// and the connection's own state.
inline constexpr std::int64_t replyMargin = 4 << 20;

inline std::int64_t heapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

// Samples heapBytes() on a thread of its own from construction until peakGrowth() is
// asked, every thread's allocations included (Qt reads the network on its own thread).
class HeapPeak {
public:
    HeapPeak() : baseline_(heapBytes()), peak_(baseline_) {
        sampler_ = std::thread([this] {
            while (!stop_) {
                const std::int64_t now = heapBytes();
                std::int64_t seen = peak_;
                while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ~HeapPeak() { finish(); }

    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // The most the heap held above where it stood at construction.
    std::int64_t peakGrowth() {
        finish();
        return std::max<std::int64_t>(0, peak_ - baseline_);
    }

private:
    void finish() {
        stop_ = true;
        if (sampler_.joinable()) sampler_.join();
    }

    const std::int64_t baseline_;
    std::atomic<std::int64_t> peak_;
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

}  // namespace lumograph::testing
