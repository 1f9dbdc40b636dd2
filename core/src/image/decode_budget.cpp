#include "lumograph/image/decode_budget.h"

#include <algorithm>
#include <utility>

namespace lumograph {

DecodeBudget& DecodeBudget::shared() {
    // Never destroyed: a worker still decoding while the process exits gives its lease back
    // after static objects are gone.
    static DecodeBudget* const budget = new DecodeBudget(sharedBytes);
    return *budget;
}

DecodeBudget::DecodeBudget(std::int64_t bytes) : capacity_(std::max<std::int64_t>(bytes, 1)) {}

DecodeBudget::Lease::Lease(Lease&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

DecodeBudget::Lease& DecodeBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

DecodeBudget::Lease::~Lease() { release(); }

void DecodeBudget::Lease::release() {
    if (budget_ != nullptr) std::exchange(budget_, nullptr)->give(bytes_);
    bytes_ = 0;
}

std::optional<DecodeBudget::Lease> DecodeBudget::acquire(std::int64_t bytes, std::stop_token stop) {
    bytes = std::max<std::int64_t>(bytes, 1);
    // A request stopped before it came is refused even when its bytes would fit: its
    // decode is no longer wanted.
    if (stop.stop_requested()) return std::nullopt;
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    const std::uint64_t round = round_;
    waiting_.insert(ticket);
    const bool granted = changed_.wait(lock, stop, [&] {
        return round_ != round || (*waiting_.begin() == ticket && (leases_ == 0 || held_ + bytes <= capacity_));
    });
    waiting_.erase(ticket);
    // The next in line may fit now, or be first now that this one left the line.
    changed_.notify_all();
    // The wait gives the predicate's answer when it sees the stop, which may be a fit.
    if (!granted || stop.stop_requested() || round_ != round) return std::nullopt;
    held_ += bytes;
    ++leases_;
    ++granted_;
    most_ = std::max(most_, leases_);
    return Lease(this, bytes);
}

void DecodeBudget::turnAwayWaiting() {
    {
        std::lock_guard lock(mutex_);
        ++round_;
    }
    changed_.notify_all();
}

void DecodeBudget::give(std::int64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
        --leases_;
    }
    changed_.notify_all();
}

std::int64_t DecodeBudget::capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
}

void DecodeBudget::setCapacity(std::int64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        capacity_ = std::max<std::int64_t>(bytes, 1);
    }
    changed_.notify_all();
}

std::int64_t DecodeBudget::heldBytes() const {
    std::lock_guard lock(mutex_);
    return held_;
}

int DecodeBudget::heldLeases() const {
    std::lock_guard lock(mutex_);
    return leases_;
}

int DecodeBudget::waitingRequests() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiting_.size());
}

int DecodeBudget::mostLeasesAtOnce() const {
    std::lock_guard lock(mutex_);
    return most_;
}

std::uint64_t DecodeBudget::leasesGranted() const {
    std::lock_guard lock(mutex_);
    return granted_;
}

void DecodeBudget::resetMost() {
    std::lock_guard lock(mutex_);
    most_ = leases_;
}

}  // namespace lumograph
