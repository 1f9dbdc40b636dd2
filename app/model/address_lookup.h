#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geocoder.h"
#include "lumograph/model/report_photo.h"
#include "placemark.h"
#include "sleeper.h"

namespace lumograph::app {

// Turns the GPS positions of photos into one-line street addresses. Photos taken at the
// same spot (the same GPSPoint::cacheKey()) share one request; the answers are kept in
// memory for the life of the object; requests go out one at a time with a pause after
// each, which keeps within the public service's one-request-a-second policy.
//
// Threads: main thread only. resolve() returns at once; the run goes on through the
// geocoder's and the sleeper's callbacks, so the main thread keeps serving the user
// meanwhile. Callbacks still pending when the object is destroyed are dropped.
class AddressLookup {
public:
    // The pause after every request that did not fail.
    static constexpr std::chrono::milliseconds pause{1300};
    // The longest address kept, in characters.
    static constexpr std::size_t maxAddressLength = 500;

    // How one run ended.
    struct Outcome {
        enum class Kind {
            finished,     // every position handled, or the run was told to stop
            stopped,      // a request failed for a reason other than the network
            unreachable,  // a request could not reach the map service
        };
        Kind kind = Kind::finished;
        int resolved = 0;  // finished: addresses the geocoder returned in this run
        QString message;   // stopped: one sentence saying why

        static Outcome finished(int resolved) { return {Kind::finished, resolved, {}}; }
        static Outcome stopped(QString message) { return {Kind::stopped, 0, std::move(message)}; }
        static Outcome unreachable() { return {Kind::unreachable, 0, {}}; }

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // Called with (position key, address) for each position that has an address.
    using OnResolve = std::function<void(const std::string& key, const std::string& address)>;
    using OnFinish = std::function<void(Outcome)>;
    // Asked before every request; false ends the run as finished.
    using MayRequest = std::function<bool()>;

    // A null geocoder answers every request with no address; a null sleeper is a
    // BootClockSleeper.
    AddressLookup(std::shared_ptr<Geocoder> geocoder, std::shared_ptr<Sleeper> sleeper = nullptr);
    ~AddressLookup();

    AddressLookup(const AddressLookup&) = delete;
    AddressLookup& operator=(const AddressLookup&) = delete;

    bool running() const { return running_; }
    const std::map<std::string, std::string>& cache() const { return cache_; }

    // Looks up the positions of the photos that have one and no address yet, in
    // ascending key order: cached keys are delivered at once, the others asked of the
    // geocoder one at a time. `onResolve` gets every address found, in order, and
    // `onFinish` the outcome last. While a run is in progress another call finishes at
    // once with finished(0), asking and delivering nothing.
    void resolve(const std::vector<ReportPhoto>& photos, OnResolve onResolve, OnFinish onFinish,
                 MayRequest mayRequest = nullptr);

    // The one-line address of the geocoder's fields: house number and street, locality,
    // region and postal code, joined by ", "; the place's name when none of these is
    // given; none when the name is missing too.
    static std::optional<std::string> formatPlacemark(const Placemark& placemark);

    // Untrusted text made fit to show as one line: line breaks become spaces, control and
    // invisible format characters other than the zero-width joiners are removed,
    // whitespace trimmed at both ends, cut to
    // maxAddressLength characters. None when nothing is left.
    static std::optional<std::string> tidy(std::string_view text);

private:
    struct Run;
    void next(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run, Outcome outcome);

    std::shared_ptr<Geocoder> geocoder_;
    std::shared_ptr<Sleeper> sleeper_;
    std::map<std::string, std::string> cache_;
    bool running_ = false;
    // Points at this lookup until it is destroyed; callbacks hold it weakly and do
    // nothing once it is gone or cleared.
    std::shared_ptr<AddressLookup*> self_;
};

}  // namespace lumograph::app
