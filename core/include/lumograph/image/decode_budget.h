#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>

namespace lumograph {

// A count of bytes that pictures decoded whole take turns under, so that the memory such
// decodes use at once stays within the budget however many come together. A decode leases
// its estimated bytes before it starts and gives them back when its lease ends. Requests
// are served in the order they came: a request waits until its bytes fit beside the leases
// held, or until no lease is held at all (so a picture larger than the whole budget still
// goes, alone).
//
// A thread must hold at most one lease at a time: waiting for a second while holding one
// may wait forever.
//
// Threads: every member is safe from any thread. The budget must outlive its leases.
class DecodeBudget {
public:
    // The budget shared by every whole decode in the process.
    static constexpr std::int64_t sharedBytes = std::int64_t{512} << 20;
    static DecodeBudget& shared();

    explicit DecodeBudget(std::int64_t bytes);
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Bytes held from the budget; given back when the lease is destroyed.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        std::int64_t bytes() const { return bytes_; }

    private:
        friend class DecodeBudget;
        Lease(DecodeBudget* budget, std::int64_t bytes) : budget_(budget), bytes_(bytes) {}
        void release();

        DecodeBudget* budget_ = nullptr;
        std::int64_t bytes_ = 0;
    };

    // Waits for `bytes` (at least 1) to fit and leases them. None when `stop` was requested
    // (also before the call, with the bytes free), or turnAwayWaiting() called, before they
    // were granted.
    std::optional<Lease> acquire(std::int64_t bytes, std::stop_token stop = {});

    // Every request waiting now returns without a lease (its decode fails); requests made
    // later are served as usual. For an application on its way out, whose pictures would
    // otherwise be decoded one after another for nobody.
    void turnAwayWaiting();

    // The bytes the budget holds; a new size applies to the requests waiting and to come.
    std::int64_t capacity() const;
    void setCapacity(std::int64_t bytes);

    // What is leased now, and the most leases held at once since the last resetMost().
    std::int64_t heldBytes() const;
    int heldLeases() const;
    // The requests waiting for their bytes now.
    int waitingRequests() const;
    int mostLeasesAtOnce() const;
    // The leases granted since the budget was made.
    std::uint64_t leasesGranted() const;
    void resetMost();

private:
    void give(std::int64_t bytes);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::int64_t capacity_ = 0;
    std::int64_t held_ = 0;
    int leases_ = 0;
    int most_ = 0;
    std::uint64_t granted_ = 0;
    std::uint64_t nextTicket_ = 0;
    // Moves on at each turnAwayWaiting(); a request waiting since an earlier one leaves.
    std::uint64_t round_ = 0;
    std::set<std::uint64_t> waiting_;  // tickets of the requests waiting, oldest first
};

}  // namespace lumograph
