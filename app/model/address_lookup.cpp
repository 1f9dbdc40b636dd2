/*
 * Turns the positions of photos without an address into address texts, one geocoder request at a
 * time with a pause after each. A run first reduces the photos to distinct position keys, then
 * walks them: a cached key is answered at once, any other waits for the geocoder, whose answer is
 * cleaned, formatted, cached and reported before the sleeper starts the next step. One run is
 * active at a time, and it ends through a single finishing step. Callbacks may destroy the lookup,
 * so a shared token tells pending steps whether it still exists.
 */
#include "address_lookup.h"

#include <algorithm>
#include <set>
#include <utility>

#include "boot_clock_sleeper.h"
#include "lumograph/model/gps_point.h"
#include "lumograph/text/character_prefix.h"
#include "lumograph/text/unicode_scalars.h"

namespace lumograph::app {

namespace {

// Controls and invisible format characters (direction marks, overrides and isolates,
// zero-width spaces, soft hyphens, byte-order marks) could split a caption, make an
// address read backwards or hide text in it. The zero-width joiners stay: Persian, Indic
// scripts and emoji sequences need them to be written correctly.
bool isHidden(char32_t c) { return text::isControlOrFormat(c) && c != 0x200C && c != 0x200D; }

// These become spaces in tidy(). Tested before isHidden(), which would drop the control characters
// among them and turn "Main\nStreet" into "MainStreet".
bool isBreakingSpace(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// The parts that are present and not empty, joined by `separator`.
std::string joinPresent(std::initializer_list<const std::optional<std::string>*> parts, std::string_view separator) {
    std::string joined;
    for (const auto* part : parts) {
        if (!*part || (*part)->empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += **part;
    }
    return joined;
}

// Fields are cleaned before they are joined, so one holding only invisible characters counts as
// absent and leaves no stray comma.
Placemark tidied(const Placemark& p) {
    const auto clean = [](const std::optional<std::string>& field) -> std::optional<std::string> {
        return field ? AddressLookup::tidy(*field) : std::nullopt;
    };
    return {clean(p.subThoroughfare),    clean(p.thoroughfare), clean(p.locality),
            clean(p.administrativeArea), clean(p.postalCode),   clean(p.name)};
}

}  // namespace

// The state of one run, shared by the geocoder and sleeper callbacks, which can outlive the call
// that started them.
struct AddressLookup::Run {
    struct Entry {
        std::string key;
        GPSPoint point;
    };
    std::vector<Entry> entries;
    std::size_t index = 0;
    // Counts addresses newly obtained from the geocoder; cached ones are reported but not counted.
    int resolved = 0;
    OnResolve onResolve;
    OnFinish onFinish;
    MayRequest mayRequest;
};

AddressLookup::AddressLookup(std::shared_ptr<Geocoder> geocoder, std::shared_ptr<Sleeper> sleeper)
    : geocoder_(std::move(geocoder)),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<BootClockSleeper>()),
      self_(std::make_shared<AddressLookup*>(this)) {}

// Callbacks still pending find a null pointer, or no token at all, and return without touching the
// lookup.
AddressLookup::~AddressLookup() { *self_ = nullptr; }

void AddressLookup::resolve(const std::vector<ReportPhoto>& photos, OnResolve onResolve, OnFinish onFinish,
                            MayRequest mayRequest) {
    // A call during a run starts nothing: its photos are not queued, and it finishes at once with
    // a count of 0.
    if (running_) {
        if (onFinish) onFinish(Outcome::finished(0));
        return;
    }
    running_ = true;

    auto run = std::make_shared<Run>();
    run->onResolve = std::move(onResolve);
    run->onFinish = std::move(onFinish);
    run->mayRequest = std::move(mayRequest);
    // One entry per position key, with the point of the first photo that has it.
    std::set<std::string> seen;
    for (const ReportPhoto& photo : photos) {
        if (photo.address || !photo.meta.gps) continue;
        std::string key = photo.meta.gps->cacheKey();
        // Insertion fails for a key already seen, so ten photos at one position cost one request.
        if (seen.insert(key).second) run->entries.push_back({std::move(key), *photo.meta.gps});
    }
    // Sorting makes the request order independent of the order of the photos.
    std::sort(run->entries.begin(), run->entries.end(),
              [](const Run::Entry& a, const Run::Entry& b) { return a.key < b.key; });
    next(run);
}

// Loops over entries that need no request and returns once one is sent; the sleeper's callback
// calls it again for the rest.
void AddressLookup::next(const std::shared_ptr<Run>& run) {
    // Held for the whole call: a callback that destroys the lookup clears it.
    const std::shared_ptr<AddressLookup*> token = self_;
    const std::weak_ptr<AddressLookup*> alive = self_;
    while (run->index < run->entries.size()) {
        const Run::Entry& entry = run->entries[run->index];
        // Checked before the geocoder and mayRequest, so known addresses are delivered without
        // either and without a pause.
        if (auto cached = cache_.find(entry.key); cached != cache_.end()) {
            ++run->index;
            if (run->onResolve) run->onResolve(cached->first, cached->second);
            // The callback may have destroyed the lookup; from here on even reading a member would
            // be invalid.
            if (*token == nullptr) return;
            continue;
        }
        if (!geocoder_) {
            ++run->index;
            continue;
        }
        // Asked before each request, so permission withdrawn midway ends the run with the count
        // reached so far.
        if (run->mayRequest && !run->mayRequest()) {
            finish(run, Outcome::finished(run->resolved));
            return;
        }
        const std::string key = entry.key;
        geocoder_->reverse(entry.point.latitude, entry.point.longitude, [alive, run, key](Geocoder::Answer answer) {
            const auto token = alive.lock();
            if (!token || *token == nullptr) return;
            AddressLookup& lookup = **token;
            switch (answer.kind) {
            // This case and the next end the run at once. Addresses already found stay cached: if
            // the second of three keys fails, a later run takes the first from the cache and asks
            // again from the second.
            case Geocoder::Answer::Kind::unreachable:
                lookup.finish(run, Outcome::unreachable());
                return;
            case Geocoder::Answer::Kind::failed:
                lookup.finish(run, Outcome::stopped(answer.message));
                return;
            case Geocoder::Answer::Kind::found:
                if (auto formatted = formatPlacemark(tidied(answer.placemark))) {
                    // Tidied once more because fields that each fit the length limit can exceed it
                    // when joined.
                    if (auto address = tidy(*formatted)) {
                        lookup.cache_[key] = *address;
                        ++run->resolved;
                        if (run->onResolve) run->onResolve(key, *address);
                        if (*token == nullptr) return;
                    }
                }
                break;
            // Nothing is cached for a position without an address, so a later run asks for it
            // again.
            case Geocoder::Answer::Kind::none:
                break;
            }
            ++run->index;
            // The pause follows the last entry as well, so the run finishes only after it.
            lookup.sleeper_->sleep(pause, [alive, run] {
                const auto token = alive.lock();
                if (token && *token != nullptr) (**token).next(run);
            });
        });
        return;
    }
    finish(run, Outcome::finished(run->resolved));
}

void AddressLookup::finish(const std::shared_ptr<Run>& run, Outcome outcome) {
    // Cleared first, so that onFinish can start a new run. No member is used after the callback,
    // which may destroy the lookup.
    running_ = false;
    if (run->onFinish) run->onFinish(std::move(outcome));
}

std::optional<std::string> AddressLookup::formatPlacemark(const Placemark& placemark) {
    // With neither part present this holds an empty string, which the outer join skips. For
    // example 12, Main Street, Springfield, IL and no postal code give "12 Main Street,
    // Springfield, IL".
    const std::optional<std::string> street = joinPresent({&placemark.subThoroughfare, &placemark.thoroughfare}, " ");
    const std::optional<std::string> region = joinPresent({&placemark.administrativeArea, &placemark.postalCode}, " ");
    std::string address = joinPresent({&street, &placemark.locality, &region}, ", ");
    if (!address.empty()) return address;
    // The name serves only when every other part is missing.
    if (placemark.name && !placemark.name->empty()) return placemark.name;
    return std::nullopt;
}

std::optional<std::string> AddressLookup::tidy(std::string_view text) {
    std::u32string kept;
    for (const char32_t c : text::decodedUTF8(text)) {
        if (isBreakingSpace(c)) {
            kept.push_back(U' ');
        } else if (!isHidden(c)) {
            kept.push_back(c);
        }
    }
    const auto blank = [](char32_t c) { return c == U' ' || text::isWhitespace(c); };
    const auto first = std::find_if_not(kept.begin(), kept.end(), blank);
    // The backward search stops at `first`, so a text of blanks alone leaves an empty range and
    // returns nothing, before `first` is dereferenced.
    const auto last = std::find_if_not(kept.rbegin(), std::u32string::reverse_iterator(first), blank).base();
    if (first >= last) return std::nullopt;
    const std::string encoded = text::encodedUTF8(std::u32string_view(&*first, static_cast<std::size_t>(last - first)));
    // The limit is applied last, so characters dropped or trimmed above do not count towards it.
    return std::string(text::firstCharacters(encoded, maxAddressLength));
}

}  // namespace lumograph::app
