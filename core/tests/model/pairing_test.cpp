/*
 * Checks how a Report pairs before and after photos: by hand, in order within sections, and by
 * matching file names. Each test builds a small report of two sections, changes it, and compares
 * the list of pairs and often the order of photos too, since pairing by hand or by name also moves
 * photos. In a PhotoPair the before photo comes first. Photos and sections are referred to by
 * numbered test IDs that must agree with the numbers given to the fixtures.
 */
#include <gtest/gtest.h>

#include "lumograph/model/report.h"
#include "support/report_fixtures.h"

namespace lumograph {
namespace {

using testing::idsOf;
using testing::testID;
using testing::testPhoto;
using testing::testSection;

// These IDs match the numbers passed to the fixtures: testPhoto(1, 1001) is P1 in section s1.
// Changing a number on one side only would make the photo unknown to the report.
const Uuid s1 = testID(1001), s2 = testID(1002);
const Uuid P1 = testID(1), P2 = testID(2), P3 = testID(3), P4 = testID(4), P5 = testID(5);

// Section One always precedes Two, which matters where report order decides. Photos keep the order
// given, even when sections are interleaved.
Report twoSections(std::vector<ReportPhoto> photos, std::vector<PhotoPair> pairs = {}) {
    return Report{{}, {testSection(1001, "One"), testSection(1002, "Two")}, std::move(photos), std::move(pairs)};
}

TEST(Pairing, PairIgnoresSelfAndUnknownPhotos) {
    Report r = twoSections({testPhoto(1, 1001), testPhoto(2, 1001)});
    // A full copy, so the test notices any change to the report and not just a new pair.
    Report before = r;
    r.pair(P1, P1);
    r.pair(P1, testID(99));
    r.pair(testID(99), P1);
    EXPECT_EQ(r, before);
}

TEST(Pairing, PairReplacesOldPairsOfBothPhotos) {
    Report r = twoSections({testPhoto(1, 1001), testPhoto(3, 1001), testPhoto(2, 1001), testPhoto(4, 1001)},
                           {{P1, P3}, {P2, P4}});
    // Both old pairs go, which leaves P3 and P4 single; a photo can belong to one pair only.
    r.pair(P1, P2);
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{P1, P2}}));
    EXPECT_EQ(idsOf(r.photos), (std::vector<Uuid>{P1, P2, P3, P4}));
}

// The after photo moves into the before photo's section, directly behind it, from either side.
TEST(Pairing, PairMovesTheAfterPhotoBehindTheBeforePhoto) {
    // P2 starts ahead of P1, so taking it out shifts P1 one place forward. The target has to allow
    // for that: 2, 5, 1, 3 becomes 5, 1, 3 and then 5, 1, 2, 3.
    Report r = twoSections({testPhoto(2, 1002), testPhoto(5, 1001), testPhoto(1, 1001), testPhoto(3, 1001)});
    r.pair(P1, P2);
    EXPECT_EQ(idsOf(r.photos), (std::vector<Uuid>{P5, P1, P2, P3}));
    EXPECT_EQ(r.photo(P2)->sectionID, s1);
    // Only the place and section change; the photo's other data travels with it.
    EXPECT_EQ(r.photo(P2)->file, "photo-2.jpg");

    Report forward = twoSections({testPhoto(1, 1001), testPhoto(3, 1001), testPhoto(2, 1002)});
    forward.pair(P1, P2);
    EXPECT_EQ(idsOf(forward.photos), (std::vector<Uuid>{P1, P2, P3}));
}

TEST(Pairing, UnpairAndSwap) {
    Report r = twoSections({testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001), testPhoto(4, 1001)},
                           {{P3, P4}, {P1, P2}});
    Report original = r;
    // Either photo of a pair can name it. The pair is reversed where it stands, staying second in
    // the list, and the two photos trade places.
    r.swapPair(P2);
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{P3, P4}, {P2, P1}}));
    EXPECT_EQ(idsOf(r.photos), (std::vector<Uuid>{P2, P1, P3, P4}));
    r.swapPair(P1);
    EXPECT_EQ(r, original) << "swapping twice restores both";

    // P5 is not in this report, so there is no pair to swap and nothing changes.
    r.swapPair(P5);
    EXPECT_EQ(r, original);
    r.unpair(P4);
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{P1, P2}}));
    // Unpairing removes only the link; the photos stay where they are.
    EXPECT_EQ(idsOf(r.photos), idsOf(original.photos));
}

TEST(Pairing, PairInOrderSkipsPairedPhotosAndKeepsSectionsApart) {
    Report r = twoSections({testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001), testPhoto(4, 1001),
                            testPhoto(5, 1001)},
                           {{P2, P3}});
    // P2 and P3 are taken, which leaves 1, 4 and 5. P1 goes with P4, P5 stays single, and the
    // result counts the one new pair.
    EXPECT_EQ(r.pairInOrder(s1), 1);
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{P2, P3}, {P1, P4}}));
    EXPECT_EQ(r.pairInOrder(s1), 0);

    Report unknown = twoSections({testPhoto(1, 1001), testPhoto(2, 1001)});
    EXPECT_EQ(unknown.pairInOrder(testID(1077)), 0);
    EXPECT_TRUE(unknown.pairs.empty());

    // With no section given, each section is paired on its own: P1 and P2 are neighbours in the
    // list but belong to different sections, so they are not joined.
    Report all = twoSections({testPhoto(1, 1001), testPhoto(2, 1002), testPhoto(3, 1001), testPhoto(4, 1002)});
    EXPECT_EQ(all.pairInOrder(std::nullopt), 2);
    EXPECT_EQ(all.pairs, (std::vector<PhotoPair>{{P1, P3}, {P2, P4}}));
    EXPECT_EQ(idsOf(all.photos), (std::vector<Uuid>{P1, P2, P3, P4})) << "pairing in order moves nothing";
}

// Pairing by name: which photos end up paired for a set of original names.
TEST(Pairing, PairByName) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // photo i+1 in section One
        std::vector<PhotoPair> expected;
    };
    // A before and an after photo pair when their names give the same key: case, separators and
    // extension are ignored, and the role word becomes "#". Thus "Roof before 2.jpg" and
    // "roof_after_2.jpg" share "roof#2", while "roof after.jpg" gives "roof#" and finds no
    // partner.
    const std::vector<Case> cases = {
        {"case and separators differ", {"Kitchen before.jpg", "Kitchen After.jpg"}, {{P1, P2}}},
        {"underscores and dashes", {"IMG_0042-after.heic", "IMG_0042_before.heic"}, {{P2, P1}}},
        {"number after the word", {"Roof before 2.jpg", "roof_after_2.jpg", "roof after.jpg"}, {{P1, P2}}},
        {"second before has its own key",
         {"Kitchen before.jpg", "Kitchen before (2).jpg", "Kitchen after.jpg"},
         {{P1, P3}}},
        {"a name with both words is a before photo", {"before and after.jpg", "and after.jpg"}, {}},
        {"inside a longer word", {"beforehand.png", "afterhand.png"}, {{P1, P2}}},
        {"no role word", {"kitchen.jpg", "kitchen 2.jpg"}, {}},
        {"letters of other scripts stay in the key", {"кухня before.jpg", "кухня after.jpg", "ванна after.jpg"},
         {{P1, P2}}},
        {"decomposed and composed accents are the same name",
         {"Cafe\u0301 before.jpg", "Caf\u00E9 after.jpg", "CAFE\u0301 2 BEFORE.jpg", "caf\u00E9 2 after.jpg"},
         {{P1, P2}, {P3, P4}}},
        {"composed before, decomposed after", {"\u00C5s before.jpg", "A\u030As after.jpg"}, {{P1, P2}}},
    };
    for (const Case& c : cases) {
        std::vector<ReportPhoto> photos;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // IDs start at 1, so the first name belongs to P1.
            photos.push_back(testPhoto(static_cast<int>(i + 1), 1001, c.names[i]));
        }
        Report r = twoSections(photos);
        EXPECT_EQ(r.pairByName(), static_cast<int>(c.expected.size())) << c.what;
        EXPECT_EQ(r.pairs, c.expected) << c.what;
        EXPECT_EQ(r.pairByName(), 0) << c.what << ": a second run pairs nothing more";
    }
}

// Pairs are made in key order, and the first photo in report order wins a key.
TEST(Pairing, PairByNameKeyOrderAndFirstWins) {
    // Report order goes by section first: 2, 3, 5 in One, then 1, 4 in Two. P3 therefore beats P1
    // for the key "#", although P1 is first in the list.
    Report r = twoSections({testPhoto(1, 1002, "before.jpg"), testPhoto(2, 1001, "b after.jpg"),
                            testPhoto(3, 1001, "before.jpg"), testPhoto(4, 1002, "after.jpg"),
                            testPhoto(5, 1001, "b before.jpg")});
    EXPECT_EQ(r.pairByName(), 2);
    // Key "#" sorts before "b#"; P3 (section One) is first in report order for "#".
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{P3, P4}, {P5, P2}}));
    EXPECT_EQ(r.photo(P4)->sectionID, s1);
    // P4 already stands behind P3 and only changes section. Then P2 moves behind P5, turning 1, 2,
    // 3, 4, 5 into 1, 3, 4, 5, 2.
    EXPECT_EQ(idsOf(r.photos), (std::vector<Uuid>{P1, P3, P4, P5, P2}));
}

}  // namespace
}  // namespace lumograph
