#include <gtest/gtest.h>

#include "model_fixture.h"

namespace lumograph::app::testing {
namespace {

// A report large enough that encoding it takes a while.
Report largeReport() {
    Report report = reportWithPhotos(300);
    for (ReportPhoto& photo : report.photos) photo.note = std::string(300, 'n');
    return report;
}

// The delayed save runs on the pool; the report goes on changing meanwhile, and what the
// file holds at the end is always the newest report.
TEST(DelayedSave, TheNewestReportIsStoredWhateverRunsMeanwhile) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(largeReport());
    ASSERT_TRUE(model.saveReport());

    // Edits while a background save is under way are saved after it.
    model.setCaption(testID(7), "first");
    spin(450);  // the delayed save is under way
    model.setCaption(testID(7), "second");
    model.setNote(testID(8), "third");
    ASSERT_TRUE(waitUntil([&] { return !model.savePending(); }, 5000));
    EXPECT_EQ(fixture.storedReport()->photo(testID(7))->caption, "second");
    EXPECT_EQ(fixture.storedReport()->photo(testID(8))->note, "third");

    // A save on the main thread while a background save of an older report is under way
    // is never written over by it.
    for (int round = 0; round < 3; ++round) {
        const std::string older = "older " + std::to_string(round);
        const std::string newer = "newer " + std::to_string(round);
        model.setCaption(testID(9), older);
        spin(400 + round * 5);  // the delayed save starts about now
        model.setCaption(testID(9), newer);
        ASSERT_TRUE(model.saveReport());
        EXPECT_EQ(fixture.storedReport()->photo(testID(9))->caption, newer);
        ASSERT_TRUE(waitUntil([&] { return !model.savePending(); }, 5000));
        EXPECT_EQ(fixture.storedReport()->photo(testID(9))->caption, newer) << round;
    }
    EXPECT_FALSE(model.error());
}

}  // namespace
}  // namespace lumograph::app::testing
