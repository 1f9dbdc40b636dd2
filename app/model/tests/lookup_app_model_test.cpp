#include <gtest/gtest.h>

#include <QSignalSpy>

#include "lookup_fakes.h"
#include "model_fixture.h"

namespace lumograph::app::testing {
namespace {

using namespace std::chrono_literals;

const QString looking = QStringLiteral("Looking up addresses\u2026");

// A model with a fake geocoder on a virtual clock; the geocoder names each position
// "Road <latitude>".
struct LookupModel {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeGeocoder> geocoder = std::make_shared<FakeGeocoder>(clock);
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>(clock);
    TemporaryDirectory scratch;
    std::unique_ptr<AppModel> model;

    LookupModel() {
        geocoder->answer = [](double latitude, double) {
            return Geocoder::Answer::found(streetPlacemark("Road " + std::to_string(static_cast<int>(latitude)), "C"));
        };
        AppModel::Options options;
        options.storageRoot = QString::fromStdString(scratch.path().string());
        options.persist = false;
        options.geocoder = geocoder;
        options.lookupSleeper = sleeper;
        model = std::make_unique<AppModel>(options);
    }

    // A report with the lookup on and one photo per latitude (longitude 0; none: no position).
    void useReport(const std::vector<std::optional<double>>& latitudes, bool on = true) {
        Report report = reportWithPhotos(static_cast<int>(latitudes.size()));
        report.settings.lookUpAddresses = on;
        for (std::size_t i = 0; i < latitudes.size(); ++i) {
            if (latitudes[i]) report.photos[i].meta.gps = GPSPoint{*latitudes[i], 0, std::nullopt};
        }
        model->setReport(report);
    }

    std::vector<std::optional<std::string>> addresses() const {
        std::vector<std::optional<std::string>> result;
        for (const ReportPhoto& photo : model->report().photos) result.push_back(photo.address);
        return result;
    }

    bool waitIdle() {
        return waitUntil([&] { return model->lookupStatus() != looking; });
    }
};

// Nothing to do: the setting off, or no photo with a position and no address. No
// request, and the status line untouched.
TEST(LookupAppModel, StartsOnlyWhenNeeded) {
    const struct {
        const char* name;
        std::vector<std::optional<double>> latitudes;
        bool on;
        bool withAddresses;
    } rows[] = {
        {"setting off", {1.0, 2.0}, false, false},
        {"no positions", {std::nullopt, std::nullopt}, true, false},
        {"all have addresses", {1.0, 2.0}, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LookupModel f;
        f.useReport(row.latitudes, row.on);
        if (row.withAddresses) {
            f.model->editReport([](Report& r) {
                for (ReportPhoto& photo : r.photos) photo.address = "Known";
            });
        }
        f.model->setLookupStatus(QStringLiteral("Earlier"));
        f.model->lookUpAddresses();
        lumograph::testing::spin(20);
        EXPECT_EQ(f.model->lookupStatus(), QStringLiteral("Earlier"));
        EXPECT_TRUE(f.geocoder->requests.empty());
    }
}

// A run writes each answer into every photo at that position, replacing an old address
// there, and clears the status line when it is done.
TEST(LookupAppModel, AnswersReachEveryPhotoAtThePosition) {
    LookupModel f;
    f.useReport({1.0, 1.00001, std::nullopt, 2.0});
    f.model->editReport([](Report& r) { r.photos[1].address = "Old"; });
    f.model->lookUpAddresses();
    EXPECT_EQ(f.model->lookupStatus(), looking);
    ASSERT_TRUE(f.waitIdle());

    EXPECT_EQ(f.model->lookupStatus(), std::nullopt);
    EXPECT_EQ(f.addresses(),
              (std::vector<std::optional<std::string>>{"Road 1, C", "Road 1, C", std::nullopt, "Road 2, C"}));
    EXPECT_EQ(f.geocoder->requests.size(), 2u);
}

// Cached keys are applied at once in key order; each delivered position assigns the
// report once.
TEST(LookupAppModel, CachedPositionsRaiseTheRevisionOnceEach) {
    LookupModel f;
    f.useReport({3.0, 1.0, 2.0});
    f.model->lookUpAddresses();
    ASSERT_TRUE(f.waitIdle());
    const auto requests = f.geocoder->requests.size();

    f.useReport({3.0, 1.0, 2.0});
    QSignalSpy reportChanges(f.model.get(), &AppModel::reportChanged);
    std::vector<std::optional<std::string>> firstAddressSeen;
    QObject::connect(f.model.get(), &AppModel::reportChanged, f.model.get(), [&] {
        for (const ReportPhoto& photo : f.model->report().photos) {
            if (photo.address &&
                std::find(firstAddressSeen.begin(), firstAddressSeen.end(), photo.address) == firstAddressSeen.end()) {
                firstAddressSeen.push_back(photo.address);
            }
        }
    });
    const auto revision = f.model->revision();
    f.model->lookUpAddresses();
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.model->revision(), revision + 3);
    EXPECT_EQ(f.geocoder->requests.size(), requests);
    EXPECT_EQ(firstAddressSeen, (std::vector<std::optional<std::string>>{"Road 1, C", "Road 2, C", "Road 3, C"}));
    EXPECT_EQ(f.model->lookupStatus(), std::nullopt);
}

// A failure shows its text and keeps the addresses found before it.
TEST(LookupAppModel, FailuresShowOnTheStatusLine) {
    const struct {
        const char* name;
        Geocoder::Answer failure;
        QString status;
    } rows[] = {
        {"unreachable", Geocoder::Answer::unreachable(),
         "Couldn't reach the map service. Coordinates are shown until it can."},
        {"stopped", Geocoder::Answer::failed("The map service answered with an error (HTTP status 429)."),
         "Address lookup stopped: The map service answered with an error (HTTP status 429)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LookupModel f;
        f.geocoder->answer = [&](double latitude, double) {
            return latitude == 3 ? row.failure : Geocoder::Answer::found(streetPlacemark("R", "C"));
        };
        f.useReport({1.0, 2.0, 3.0, 4.0, 5.0});
        f.model->lookUpAddresses();
        ASSERT_TRUE(f.waitIdle());
        EXPECT_EQ(f.model->lookupStatus(), row.status);
        EXPECT_EQ(f.addresses(),
                  (std::vector<std::optional<std::string>>{"R, C", "R, C", std::nullopt, std::nullopt, std::nullopt}));
        EXPECT_EQ(f.geocoder->requests.size(), 3u);
    }
}

// A lookup asked for during a run starts no second run; the status line keeps saying
// "Looking up…", and once the run ends the photos added meanwhile are looked up.
TEST(LookupAppModel, RequestDuringARunIsRunAfterIt) {
    LookupModel f;
    f.geocoder->hold = true;
    f.useReport({1.0});
    f.model->lookUpAddresses();
    ASSERT_TRUE(waitUntil([&] { return f.geocoder->requests.size() == 1; }));

    // An import ends mid-run with a new photo.
    f.model->editReport([](Report& r) {
        ReportPhoto photo = testPhoto(50, 1000);
        photo.meta.gps = GPSPoint{2, 0, std::nullopt};
        r.photos.push_back(photo);
    });
    f.model->lookUpAddresses();
    lumograph::testing::spin(20);
    EXPECT_EQ(f.geocoder->requests.size(), 1u);
    EXPECT_EQ(f.model->lookupStatus(), looking);

    f.geocoder->release();
    ASSERT_TRUE(waitUntil([&] { return f.geocoder->requests.size() == 2; }));
    EXPECT_EQ(f.geocoder->requests[1].latitude, 2);
    EXPECT_EQ(f.model->lookupStatus(), looking);
    f.geocoder->release();
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.addresses(), (std::vector<std::optional<std::string>>{"Road 1, C", "Road 2, C"}));
}

// Turning the setting off mid-run: no further position is sent, and the run ends as a
// finished one does.
TEST(LookupAppModel, TurningTheSettingOffStopsSending) {
    LookupModel f;
    f.geocoder->hold = true;
    f.useReport({1.0, 2.0, 3.0});
    f.model->lookUpAddresses();
    ASSERT_TRUE(waitUntil([&] { return f.geocoder->requests.size() == 1; }));

    f.model->editReport([](Report& r) { r.settings.lookUpAddresses = false; });
    f.geocoder->release();
    ASSERT_TRUE(f.waitIdle());
    lumograph::testing::spin(20);
    EXPECT_EQ(f.geocoder->requests.size(), 1u);
    EXPECT_EQ(f.model->lookupStatus(), std::nullopt);
    EXPECT_EQ(f.addresses(), (std::vector<std::optional<std::string>>{"Road 1, C", std::nullopt, std::nullopt}));
}

// The model goes away mid-run without crashing.
TEST(LookupAppModel, ModelDestroyedMidRun) {
    LookupModel f;
    f.geocoder->hold = true;
    f.useReport({1.0});
    f.model->lookUpAddresses();
    ASSERT_TRUE(waitUntil([&] { return f.geocoder->requests.size() == 1; }));
    f.model.reset();
    f.geocoder->release();
    lumograph::testing::spin(20);
}

}  // namespace
}  // namespace lumograph::app::testing
