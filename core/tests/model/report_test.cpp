/*
 * Checks how a report turns its flat lists of sections, photos and pairs into items, a photo order
 * and a cover photo, and how repair brings damaged lists back into a consistent state. The lists
 * refer to each other by id alone, so a stored report can name sections or photos that don't
 * exist. Most tests therefore fill a Report directly, in states that break the rules, and look at
 * what the reading methods return or what repair leaves. Several repair tests run it a second
 * time, since a repaired report must come out unchanged.
 */
#include "lumograph/model/report.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

#include "support/report_fixtures.h"

namespace lumograph {
namespace {

using testing::idsOf;
using testing::testID;
using testing::testPhoto;
using testing::testSection;

// These names match the numbers given to the fixtures: testPhoto(3, 1002) is photo C in section
// s2.
const Uuid s1 = testID(1001);
const Uuid s2 = testID(1002);
const Uuid A = testID(1), B = testID(2), C = testID(3), D = testID(4), E = testID(5);

TEST(Report, MakeSuppliesAFreshDefaultSection) {
    Report a = Report::make();
    Report b = Report::make();
    ASSERT_EQ(a.sections.size(), 1u);
    EXPECT_EQ(a.sections[0].name, "Photos");
    EXPECT_NE(a.sections[0].id, b.sections[0].id);

    Report given = Report::make({}, {testSection(1001, "Kitchen")});
    ASSERT_EQ(given.sections.size(), 1u);
    EXPECT_EQ(given.sections[0].name, "Kitchen");
}

// Items: a pair stands at its before photo's place; its photos are looked up in the whole report.
TEST(Report, ItemsPlaceAPairAtItsBeforePhoto) {
    // The section field is the one asked for; the expected items are those of that section alone,
    // in order.
    struct Case {
        const char* what;
        std::vector<ReportPhoto> photos;
        std::vector<PhotoPair> pairs;
        Uuid section;
        std::vector<ReportItem> expected;
    };
    // In the first row the list runs A, B, C and C is the before photo of A. A therefore yields no
    // item at its own place, B is a single, and the pair follows at the place of C.
    const std::vector<Case> cases = {
        {"after photo first in the list",
         {testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001)},
         {{C, A}},
         s1,
         {ReportItem::single(B), ReportItem::pair(C, A)}},
        {"pair with a missing photo is a single",
         {testPhoto(1, 1001)},
         {{A, B}},
         s1,
         {ReportItem::single(A)}},
        {"pair across sections belongs to the before section",
         {testPhoto(1, 1001), testPhoto(2, 1002)},
         {{A, B}},
         s1,
         {ReportItem::pair(A, B)}},
        {"after photo in another section gives nothing there",
         {testPhoto(1, 1001), testPhoto(2, 1002)},
         {{A, B}},
         s2,
         {}},
        {"a photo paired with itself",
         {testPhoto(1, 1001)},
         {{A, A}},
         s1,
         {ReportItem::pair(A, A)}},
        {"only the first pair holding a photo counts, so an unrepaired C belongs to no item",
         {testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001)},
         {{A, B}, {B, C}},
         s1,
         {ReportItem::pair(A, B)}},
    };
    for (const Case& c : cases) {
        // Filled in directly and not repaired, so rows can hold self-pairs, missing photos and
        // overlapping pairs. Both sections exist in every row.
        Report r{{}, {testSection(1001, "One"), testSection(1002, "Two")}, c.photos, c.pairs};
        EXPECT_EQ(r.itemsIn(c.section), c.expected) << c.what;
    }
}

TEST(Report, ItemIdentity) {
    ReportItem item = ReportItem::pair(A, B);
    // A pair goes by the id of its before photo, and photoIDs lists before, then after.
    EXPECT_EQ(item.id(), A);
    EXPECT_EQ(item.photoIDs(), (std::vector<Uuid>{A, B}));
    EXPECT_TRUE(item.isPair());
    EXPECT_EQ(ReportItem::single(C).photoIDs(), std::vector<Uuid>{C});
    EXPECT_FALSE(ReportItem::single(C).isPair());
}

TEST(Report, AllItemsFollowSectionOrderAndOrderedPhotosSkipsOrphans) {
    // Section Two is stored first, so its photo B leads although A is first in the photo list.
    // Photo C names section 1099, which doesn't exist, and so appears in no item.
    Report r{{},
             {testSection(1002, "Two"), testSection(1001, "One")},
             {testPhoto(1, 1001), testPhoto(2, 1002), testPhoto(3, 1099), testPhoto(4, 1001)},
             {}};
    EXPECT_EQ(r.allItems(), (std::vector<ReportItem>{ReportItem::single(B), ReportItem::single(A),
                                                     ReportItem::single(D)}));
    EXPECT_EQ(idsOf(r.orderedPhotos()), (std::vector<Uuid>{B, A, D}));
    // photosIn compares section ids without asking whether the report has such a section, so it
    // still finds the orphan.
    EXPECT_EQ(idsOf(r.photosIn(testID(1099))), std::vector<Uuid>{C});
}

TEST(Report, CoverPhoto) {
    Report r{{}, {testSection(1001, "One")}, {testPhoto(1, 1001), testPhoto(2, 1001)}, {}};
    EXPECT_EQ(r.coverPhotoID(), A);
    r.settings.coverPhoto = B;
    EXPECT_EQ(r.coverPhotoID(), B);
    r.settings.coverPhoto = testID(77);
    EXPECT_EQ(r.coverPhotoID(), A) << "a cover photo the report lacks falls back to the first";
    r.settings.coverPhoto = B;
    // Switching the cover photo off wins even though B is set and present.
    r.settings.coverShowsPhoto = false;
    EXPECT_EQ(r.coverPhotoID(), std::nullopt);
    Report empty = Report::make();
    EXPECT_EQ(empty.coverPhotoID(), std::nullopt);
}

// Any stored quarter-turn count, however large or negative, reduces to 0...3 without overflow.
TEST(ReportPhoto, AspectAndTurnsForAnyStoredValue) {
    struct Case {
        std::int64_t width, height, turns;
        int reduced;
        double aspect;
    };
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // An odd number of turns swaps the sides, so 4000 by 3000 gives 3000 / 4000 = 0.75. The
    // remainder of -1 by 4 is -1 in C++ and has to be lifted to 3; max leaves 3, and min, which
    // can't be negated in 64 bits, leaves 0. A zero side gives 4:3 whatever the turns, as the last
    // row shows.
    for (const Case& c : std::vector<Case>{
             {0, 0, 0, 0, 4.0 / 3.0},
             {4000, 3000, 0, 0, 4.0 / 3.0},
             {4000, 3000, 1, 1, 0.75},
             {4000, 3000, 2, 2, 4.0 / 3.0},
             {4000, 3000, -1, 3, 0.75},
             {4000, 3000, -3, 1, 0.75},
             {4000, 3000, 5, 1, 0.75},
             {4000, 3000, max, 3, 0.75},
             {4000, 3000, min, 0, 4.0 / 3.0},
             {4000, 0, 1, 1, 4.0 / 3.0},
         }) {
        ReportPhoto p;
        p.meta.pixelWidth = c.width;
        p.meta.pixelHeight = c.height;
        p.quarterTurns = c.turns;
        EXPECT_EQ(p.turns(), c.reduced) << c.turns;
        EXPECT_DOUBLE_EQ(p.aspect(), c.aspect) << c.turns;
    }
}

TEST(Report, RepairRestoresInvariants) {
    // Breaks several rules at once: there are no sections, C is paired with itself, and both a
    // pair and the cover name D, which is not in the list. Repair has to create a section before
    // it can move the photos into one.
    Report r{{}, {}, {testPhoto(1, 1001), testPhoto(2, 1002), testPhoto(3, 1002)}, {{A, B}, {C, C}, {A, D}}};
    r.settings.coverPhoto = D;
    r.repair();
    ASSERT_EQ(r.sections.size(), 1u);
    EXPECT_EQ(r.sections[0].name, "Photos");
    for (const ReportPhoto& p : r.photos) EXPECT_EQ(p.sectionID, r.sections[0].id);
    EXPECT_EQ(idsOf(r.photos), (std::vector<Uuid>{A, B, C}));
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{A, B}}));
    EXPECT_EQ(r.settings.coverPhoto, std::nullopt);
}

// A photo moved into the first section keeps its place in the list.
TEST(Report, RepairMovesOrphansWithoutReordering) {
    Report r{{}, {testSection(1001, "One")}, {testPhoto(1, 1001), testPhoto(2, 1099), testPhoto(3, 1001)}, {}};
    // Before the repair B is hidden, since its section 1099 doesn't exist.
    EXPECT_EQ(idsOf(r.orderedPhotos()), (std::vector<Uuid>{A, C}));
    r.repair();
    EXPECT_EQ(idsOf(r.orderedPhotos()), (std::vector<Uuid>{A, B, C}));
}

// Two pairs sharing a photo would leave the other photo of the second pair in no item,
// so it would vanish from pages, index and archive; repair keeps the first pair only.
TEST(Report, RepairDropsLaterPairsThatReuseAPhoto) {
    // Pairs are judged in order: B,C falls because B is taken, D,E stays, and E,A falls because
    // both are taken. C then becomes a single again.
    Report r{{},
             {testSection(1001, "One")},
             {testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001), testPhoto(4, 1001), testPhoto(5, 1001)},
             {{A, B}, {B, C}, {D, E}, {E, A}}};
    r.repair();
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{A, B}, {D, E}}));
    std::vector<Uuid> covered;
    for (const ReportItem& item : r.allItems()) {
        for (const Uuid& id : item.photoIDs()) covered.push_back(id);
    }
    // Repeats survive sorting, so a photo held by two items would make the list longer than five
    // and fail the comparison.
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(covered, (std::vector<Uuid>{A, B, C, D, E})) << "every photo belongs to exactly one item";
}

// Two entries with one id (a hand edit, a merge of two backups) made a row show one photo
// while a removal of "this photo" took both: a repeat gets an id of its own, and pairs
// and the cover keep naming the first.
TEST(Report, RepairGivesARepeatedPhotoIdANewOne) {
    // The copy keeps the file name of photo 3 under the id of photo 1, so the file names below can
    // tell the two entries apart once the ids change.
    ReportPhoto repeat = testPhoto(3, 1001);
    repeat.id = A;
    Report r{{}, {testSection(1001, "One")}, {testPhoto(1, 1001), testPhoto(2, 1001), repeat, testPhoto(4, 1001)},
             {{A, B}}};
    r.settings.coverPhoto = A;
    r.repair();
    ASSERT_EQ(r.photos.size(), 4u);
    EXPECT_EQ(r.photos[0].id, A);
    EXPECT_EQ(r.photos[0].file, "photo-1.jpg");
    EXPECT_EQ(r.photos[2].file, "photo-3.jpg");
    const std::vector<Uuid> list = idsOf(r.photos);
    const std::unordered_set<Uuid> ids(list.begin(), list.end());
    EXPECT_EQ(ids.size(), 4u) << "every photo has an id of its own";
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{A, B}}));
    EXPECT_EQ(r.settings.coverPhoto, A);
    EXPECT_EQ(idsOf(r.orderedPhotos()).size(), 4u);
    // Repair may hand out a new id just where there is a repeat; one that renewed ids on each run
    // would fail here.
    Report again = r;
    again.repair();
    EXPECT_EQ(again, r);
}

// Two sections with one id (a hand edit, a damaged file) showed every photo of that id
// under both, twice on the pages and in the index: the repeat gets an id of its own, and
// the photos stay with the first section, in their order.
TEST(Report, RepairGivesARepeatedSectionIdANewOne) {
    Report r{{},
             {testSection(1001, "One"), testSection(1002, "Two"), testSection(1001, "Again")},
             {testPhoto(1, 1001), testPhoto(2, 1002), testPhoto(3, 1001)},
             {}};
    // One shows A and C, Two shows B, and Again shows A and C once more: 2 + 1 + 2 = 5.
    ASSERT_EQ(idsOf(r.orderedPhotos()).size(), 5u) << "the fault: photos of the repeated id show twice";
    r.repair();
    ASSERT_EQ(r.sections.size(), 3u);
    EXPECT_EQ(r.sections[0].id, s1);
    EXPECT_EQ(r.sections[1].id, s2);
    EXPECT_EQ(r.sections[2].name, "Again");
    EXPECT_NE(r.sections[2].id, s1);
    EXPECT_NE(r.sections[2].id, s2);
    EXPECT_EQ(idsOf(r.orderedPhotos()), (std::vector<Uuid>{A, C, B}));
    EXPECT_TRUE(r.photosIn(r.sections[2].id).empty());
    Report again = r;
    again.repair();
    EXPECT_EQ(again, r);
}

TEST(Report, RepairKeepsValidStateAndIsIdempotent) {
    // The pair E,E is the one thing to repair here; the other pairs, the empty section and the
    // cover must come through untouched.
    Report r{{},
             {testSection(1001, "One"), testSection(1002, "Empty")},
             {testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001), testPhoto(4, 1001), testPhoto(5, 1001)},
             {{A, B}, {C, D}, {E, E}}};
    r.settings.coverPhoto = C;
    r.repair();
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{A, B}, {C, D}}));
    EXPECT_EQ(r.sections.size(), 2u) << "empty sections stay";
    EXPECT_EQ(r.settings.coverPhoto, C);
    Report again = r;
    again.repair();
    EXPECT_EQ(again, r);
}

TEST(Report, EqualityIsOrderSensitiveAndHashFollowsIt) {
    Report r{{}, {testSection(1001, "One")}, {testPhoto(1, 1001), testPhoto(2, 1001)}, {}};
    Report copy = r;
    EXPECT_EQ(copy, r);
    EXPECT_EQ(std::hash<Report>{}(copy), std::hash<Report>{}(r));
    // The order of the photo list decides the order on the pages, so the same photos swapged make
    // a different report.
    std::swap(copy.photos[0], copy.photos[1]);
    EXPECT_NE(copy, r);

    // 0.0 and -0.0 compare equal but differ in their bits, so the hash must treat them alike to
    // agree with equality.
    GPSPoint zero{0.0, 1.0, std::nullopt};
    GPSPoint negativeZero{-0.0, 1.0, std::nullopt};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<GPSPoint>{}(zero), std::hash<GPSPoint>{}(negativeZero));
    EXPECT_NE(zero, (GPSPoint{0.0, 1.0, 0.0})) << "no altitude differs from altitude 0";
}

}  // namespace
}  // namespace lumograph
