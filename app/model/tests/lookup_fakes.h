// Test doubles of the address lookup's services: a geocoder that answers from a script
// and a sleeper on a virtual clock, so a run of many requests takes no real time.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "address_lookup.h"
#include "geocoder.h"
#include "sleeper.h"

namespace lumograph::app {

// Readable test failures.
inline void PrintTo(const Geocoder::Answer& answer, std::ostream* out) {
    static const char* const kinds[] = {"found", "none", "unreachable", "failed"};
    *out << kinds[static_cast<int>(answer.kind)] << " \""
         << AddressLookup::formatPlacemark(answer.placemark).value_or("") << "\" " << answer.message.toStdString();
}
inline void PrintTo(const AddressLookup::Outcome& outcome, std::ostream* out) {
    static const char* const kinds[] = {"finished", "stopped", "unreachable"};
    *out << kinds[static_cast<int>(outcome.kind)] << " " << outcome.resolved << " " << outcome.message.toStdString();
}

}  // namespace lumograph::app

namespace lumograph::app::testing {

// Virtual time: advanced only by FakeSleeper.
struct VirtualClock {
    std::chrono::milliseconds now{0};
};

// Every pause is recorded and moves the clock on; the wake-up comes on the next turn of
// the event loop.
class FakeSleeper : public Sleeper {
public:
    explicit FakeSleeper(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) {}

    void sleep(std::chrono::milliseconds duration, std::function<void()> wake) override {
        pauses.push_back(duration);
        clock_->now += duration;
        QTimer::singleShot(0, &context_, std::move(wake));
    }

    std::vector<std::chrono::milliseconds> pauses;

private:
    std::shared_ptr<VirtualClock> clock_;
    QObject context_;
};

// Answers each request with `answer(latitude, longitude)`, on the next turn of the event
// loop, or (with `hold`) only when the test calls release().
class FakeGeocoder : public Geocoder {
public:
    struct Request {
        double latitude = 0;
        double longitude = 0;
        std::chrono::milliseconds at{0};
    };

    explicit FakeGeocoder(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) {}

    void reverse(double latitude, double longitude, Reply reply) override {
        requests.push_back({latitude, longitude, clock_->now});
        Answer result = answer ? answer(latitude, longitude) : Answer::none();
        if (hold) {
            held_.push_back([reply = std::move(reply), result] { reply(result); });
            return;
        }
        QTimer::singleShot(0, &context_, [reply = std::move(reply), result] { reply(result); });
    }

    // Answers the oldest held request; false when none is held.
    bool release() {
        if (held_.empty()) return false;
        auto next = std::move(held_.front());
        held_.pop_front();
        next();
        return true;
    }

    std::function<Answer(double latitude, double longitude)> answer;
    bool hold = false;
    std::vector<Request> requests;

private:
    std::shared_ptr<VirtualClock> clock_;
    std::deque<std::function<void()>> held_;
    QObject context_;
};

// A placemark with a street and a locality only.
inline Placemark streetPlacemark(std::string street, std::string locality) {
    Placemark placemark;
    placemark.thoroughfare = std::move(street);
    placemark.locality = std::move(locality);
    return placemark;
}

}  // namespace lumograph::app::testing
