#include <gtest/gtest.h>

#include "address_lookup.h"
#include "lookup_fakes.h"
#include "qt/qt_test_support.h"
#include "support/report_fixtures.h"

namespace lumograph::app::testing {
namespace {

using namespace std::chrono_literals;
using lumograph::testing::testPhoto;
using lumograph::testing::waitUntil;
using Kind = AddressLookup::Outcome::Kind;

ReportPhoto photoAt(int id, double latitude, double longitude, std::optional<std::string> address = std::nullopt) {
    ReportPhoto photo = testPhoto(id, 1000);
    photo.meta.gps = GPSPoint{latitude, longitude, std::nullopt};
    photo.address = std::move(address);
    return photo;
}

// A lookup on a fake geocoder that names each position by its latitude ("Street 12.5"),
// and what one run delivered.
struct LookupFixture {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeGeocoder> geocoder = std::make_shared<FakeGeocoder>(clock);
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>(clock);
    std::unique_ptr<AddressLookup> lookup = std::make_unique<AddressLookup>(geocoder, sleeper);

    std::vector<std::pair<std::string, std::string>> delivered;
    std::optional<AddressLookup::Outcome> outcome;
    std::chrono::milliseconds endedAt{-1};

    LookupFixture() {
        geocoder->answer = [](double latitude, double) {
            return Geocoder::Answer::found(streetPlacemark("Street " + std::to_string(int(latitude)), "Town"));
        };
    }

    void start(const std::vector<ReportPhoto>& photos, AddressLookup::MayRequest mayRequest = nullptr) {
        outcome.reset();
        delivered.clear();
        lookup->resolve(
            photos,
            [this](const std::string& key, const std::string& address) { delivered.emplace_back(key, address); },
            [this](AddressLookup::Outcome result) {
                outcome = std::move(result);
                endedAt = clock->now;
            },
            std::move(mayRequest));
    }

    AddressLookup::Outcome run(const std::vector<ReportPhoto>& photos, AddressLookup::MayRequest mayRequest = nullptr) {
        start(photos, std::move(mayRequest));
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(AddressLookup::Outcome::stopped("no outcome"));
    }

    std::vector<std::string> deliveredKeys() const {
        std::vector<std::string> keys;
        for (const auto& [key, address] : delivered) keys.push_back(key);
        return keys;
    }
};

// Same key, one request with the first photo's exact coordinates; answers in key order,
// a southern latitude ("-…") first; the pause follows every request, the last included.
TEST(AddressLookupRun, GroupsByKeyAsksInKeyOrderAndPausesAfterEveryRequest) {
    LookupFixture f;
    const std::vector<ReportPhoto> photos = {
        photoAt(1, 48.85837, 2.29448),    photoAt(2, 48.85841, 2.29452),  // same key 48.8584,2.2945
        photoAt(3, -33.85678, 151.21530), photoAt(4, 51.5, -0.12, "Known Street"), testPhoto(5, 1000),
    };
    const auto outcome = f.run(photos);

    EXPECT_EQ(outcome, AddressLookup::Outcome::finished(2));
    ASSERT_EQ(f.geocoder->requests.size(), 2u);
    EXPECT_EQ(f.geocoder->requests[0].latitude, -33.85678);
    EXPECT_EQ(f.geocoder->requests[1].latitude, 48.85837);
    EXPECT_EQ(f.geocoder->requests[1].longitude, 2.29448);
    EXPECT_EQ(f.geocoder->requests[0].at, 0ms);
    EXPECT_EQ(f.geocoder->requests[1].at, 1300ms);
    EXPECT_EQ(f.endedAt, 2600ms);
    EXPECT_EQ(f.sleeper->pauses, (std::vector<std::chrono::milliseconds>{1300ms, 1300ms}));
    EXPECT_EQ(f.deliveredKeys(), (std::vector<std::string>{"-33.8568,151.2153", "48.8584,2.2945"}));
    EXPECT_EQ(f.delivered[1].second, "Street 48, Town");
    EXPECT_FALSE(f.lookup->running());
    EXPECT_EQ(f.lookup->cache().size(), 2u);
}

// Cached keys are delivered at once in key order, without request or pause, uncounted.
TEST(AddressLookupRun, CachedKeysCostNoRequestAndNoPause) {
    LookupFixture f;
    const std::vector<ReportPhoto> photos = {photoAt(1, 10, 10), photoAt(2, -10, 10)};
    f.run(photos);
    const auto requestsBefore = f.geocoder->requests.size();
    const auto pausesBefore = f.sleeper->pauses.size();

    EXPECT_EQ(f.run(photos), AddressLookup::Outcome::finished(0));
    EXPECT_EQ(f.geocoder->requests.size(), requestsBefore);
    EXPECT_EQ(f.sleeper->pauses.size(), pausesBefore);
    EXPECT_EQ(f.deliveredKeys(), (std::vector<std::string>{"-10.0000,10.0000", "10.0000,10.0000"}));
}

// No answer: nothing delivered or cached, one pause, the run goes on; a later run asks again.
TEST(AddressLookupRun, NoAddressIsNotCachedAndCostsOnePause) {
    LookupFixture f;
    f.geocoder->answer = [](double latitude, double) {
        return latitude < 0 ? Geocoder::Answer::none() : Geocoder::Answer::found(streetPlacemark("Main", "X"));
    };
    const std::vector<ReportPhoto> photos = {photoAt(1, -1, 0), photoAt(2, 1, 0)};
    EXPECT_EQ(f.run(photos), AddressLookup::Outcome::finished(1));
    EXPECT_EQ(f.deliveredKeys(), (std::vector<std::string>{"1.0000,0.0000"}));
    EXPECT_EQ(f.sleeper->pauses.size(), 2u);
    EXPECT_EQ(f.lookup->cache().count("-1.0000,0.0000"), 0u);

    f.run(photos);
    EXPECT_EQ(f.geocoder->requests.size(), 3u);
}

// The third of five positions fails: the first two stay delivered and cached, the last
// two are never asked, and no pause follows the failure.
TEST(AddressLookupRun, FailureEndsTheRunAtOnce) {
    const struct {
        const char* name;
        Geocoder::Answer failure;
        AddressLookup::Outcome expected;
    } rows[] = {
        {"network", Geocoder::Answer::unreachable(), AddressLookup::Outcome::unreachable()},
        {"other", Geocoder::Answer::failed("The map service answered with an error (HTTP status 500)."),
         AddressLookup::Outcome::stopped("The map service answered with an error (HTTP status 500).")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LookupFixture f;
        f.geocoder->answer = [&](double latitude, double) {
            return latitude == 3 ? row.failure : Geocoder::Answer::found(streetPlacemark("Road", "City"));
        };
        std::vector<ReportPhoto> photos;
        for (int i = 1; i <= 5; ++i) photos.push_back(photoAt(i, i, 0));

        EXPECT_EQ(f.run(photos), row.expected);
        EXPECT_EQ(f.deliveredKeys(), (std::vector<std::string>{"1.0000,0.0000", "2.0000,0.0000"}));
        EXPECT_EQ(f.geocoder->requests.size(), 3u);
        EXPECT_EQ(f.sleeper->pauses.size(), 2u);
        EXPECT_EQ(f.lookup->cache().size(), 2u);
        EXPECT_FALSE(f.lookup->running());
    }
}

// A second call during a run finishes at once with nothing resolved and asks nothing.
TEST(AddressLookupRun, SecondCallDuringARunAsksNothing) {
    LookupFixture f;
    f.geocoder->hold = true;
    f.start({photoAt(1, 1, 1)});
    ASSERT_TRUE(f.lookup->running());

    std::optional<AddressLookup::Outcome> second;
    f.lookup->resolve({photoAt(2, 2, 2)}, nullptr, [&](AddressLookup::Outcome o) { second = o; });
    EXPECT_EQ(second, AddressLookup::Outcome::finished(0));
    EXPECT_EQ(f.geocoder->requests.size(), 1u);
    EXPECT_TRUE(f.lookup->running());

    f.geocoder->release();
    ASSERT_TRUE(waitUntil([&] { return f.outcome.has_value(); }));
    EXPECT_EQ(f.outcome, AddressLookup::Outcome::finished(1));
}

// Told to stop before a request (the user turned the lookup off): no further position
// is sent and the run ends as finished.
TEST(AddressLookupRun, StopsBeforeTheNextRequestWhenNoLongerAllowed) {
    LookupFixture f;
    int asked = 0;
    const auto outcome = f.run({photoAt(1, 1, 1), photoAt(2, 2, 2), photoAt(3, 3, 3)}, [&] { return ++asked <= 1; });
    EXPECT_EQ(outcome, AddressLookup::Outcome::finished(1));
    EXPECT_EQ(f.geocoder->requests.size(), 1u);
    EXPECT_FALSE(f.lookup->running());
}

// Answers that arrive after the lookup is gone are dropped.
TEST(AddressLookupRun, AnswersAfterDestructionAreDropped) {
    LookupFixture f;
    f.geocoder->hold = true;
    f.start({photoAt(1, 1, 1)});
    f.lookup.reset();
    EXPECT_TRUE(f.geocoder->release());
    lumograph::testing::spin(20);
    EXPECT_TRUE(f.delivered.empty());
    EXPECT_FALSE(f.outcome.has_value());
}

// A callback that destroys the lookup ends the run there, whether the address came
// from the cache or from the geocoder.
TEST(AddressLookupRun, DestroyedFromItsOwnCallback) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "asked");
        LookupFixture f;
        const std::vector<ReportPhoto> photos = {photoAt(1, 1, 1), photoAt(2, 2, 2)};
        if (cached) f.run(photos);
        const auto requests = f.geocoder->requests.size();
        int delivered = 0;
        f.lookup->resolve(
            photos, [&](const std::string&, const std::string&) { ++delivered, f.lookup.reset(); },
            [&](AddressLookup::Outcome) { ADD_FAILURE() << "finished after destruction"; });
        lumograph::testing::spin(30);
        EXPECT_EQ(delivered, 1);
        EXPECT_EQ(f.geocoder->requests.size(), cached ? requests : requests + 1);
    }
}

// The service's texts are untrusted: control characters, line breaks and direction
// overrides go, the address is capped; a field with nothing left counts as absent.
TEST(AddressLookupRun, AnswersAreCleanedBeforeUse) {
    LookupFixture f;
    Placemark placemark;
    placemark.subThoroughfare = "\x1b[31m";
    placemark.thoroughfare = "Evil\u202E Road\nLine\t2";
    placemark.locality = std::string(2000, 'x');
    f.geocoder->answer = [&](double, double) { return Geocoder::Answer::found(placemark); };
    f.run({photoAt(1, 1, 1)});
    ASSERT_EQ(f.delivered.size(), 1u);
    const std::string& address = f.delivered[0].second;
    EXPECT_EQ(address.rfind("[31m Evil Road Line 2, xxx", 0), 0u) << address;
    EXPECT_EQ(address.size(), AddressLookup::maxAddressLength);
}

TEST(AddressLookupFormat, PlacemarkFields) {
    const auto make = [](std::optional<std::string> number, std::optional<std::string> street,
                         std::optional<std::string> locality, std::optional<std::string> area,
                         std::optional<std::string> postcode, std::optional<std::string> name) {
        return Placemark{number, street, locality, area, postcode, name};
    };
    const struct {
        Placemark placemark;
        std::optional<std::string> expected;
    } rows[] = {
        {make("12", "Main Street", "Springfield", "IL", "62701", "Town Hall"), "12 Main Street, Springfield, IL 62701"},
        {make(std::nullopt, std::nullopt, "Springfield", std::nullopt, std::nullopt, "Hall"), "Springfield"},
        {make(std::nullopt, "Main Street", std::nullopt, std::nullopt, "62701", std::nullopt), "Main Street, 62701"},
        {make("12", std::nullopt, std::nullopt, "IL", std::nullopt, std::nullopt), "12, IL"},
        {make(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Eiffel Tower"), "Eiffel Tower"},
        {make(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt), std::nullopt},
        {make("", "", "", "", "", ""), std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AddressLookup::formatPlacemark(row.placemark), row.expected);
    }
}

TEST(AddressLookupFormat, Tidy) {
    const struct {
        std::string text;
        std::optional<std::string> expected;
    } rows[] = {
        {"Rue de Rivoli", "Rue de Rivoli"},
        {"  \t\r\n ", std::nullopt},
        {"\u2066Main\u2069 St\u2028Apt 3", "Main St Apt 3"},
        {"a\x01\x7f\u0085b", "a b"},
        {"Tehran \u062E\u06CC\u0627\u0628\u0627\u0646\u200C\u0647\u0627",
         "Tehran \u062E\u06CC\u0627\u0628\u0627\u0646\u200C\u0647\u0627"},
        {"bad \xff utf8", "bad \uFFFD utf8"},
        // Invisible format characters go; the joiners scripts and emoji need stay.
        {"\u200EMain\u200F St", "Main St"},
        {"\u061C\u0634\u0627\u0631\u0639", "\u0634\u0627\u0631\u0639"},
        {"\uFEFFRue\u200B de\u00AD Rivoli\u2060", "Rue de Rivoli"},
        {"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069", std::nullopt},
        {"Z\u200Dz\u200Cz \U0001F468\u200D\U0001F469", "Z\u200Dz\u200Cz \U0001F468\u200D\U0001F469"},
        {"\U000E0001tag\U000E0041", "tag"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AddressLookup::tidy(row.text), row.expected) << row.text;
    }
    // The cap counts characters as the user sees them: a flag is never cut in half.
    std::string flags;
    for (int i = 0; i < 600; ++i) flags += "\U0001F1E9\U0001F1EA";
    const auto capped = AddressLookup::tidy(flags);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), 500u * 8u);
}

}  // namespace
}  // namespace lumograph::app::testing
