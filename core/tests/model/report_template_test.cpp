/*
 * Pins down the built-in report templates and what applying a template does to a report. Apart
 * from the table check, the tests build a report by hand, apply a template and compare section
 * names, settings or pairs. Whether the report holds photos decides the path: without photos the
 * template's sections replace the old ones, with photos the missing ones are added behind them. A
 * saved template first goes the other way, from a report to a template, and is then applied to a
 * fresh report.
 */
#include "lumograph/model/report_template.h"

#include <gtest/gtest.h>

#include "lumograph/model/report.h"
#include "support/report_fixtures.h"

namespace lumograph {
namespace {

using testing::testID;
using testing::testPhoto;
using testing::testSection;

// The returned reference points into the one lasting list behind builtIns(), so it stays valid
// after the loop. Tests that need a variant copy it into a local value. An unknown name throws,
// which fails the calling test at once.
const ReportTemplate& builtIn(const std::string& name) {
    for (const ReportTemplate& t : ReportTemplate::builtIns()) {
        if (t.name == name) return t;
    }
    throw std::runtime_error("no built-in template " + name);
}

// Keeps order and repeats but leaves ids out, since a test can't know beforehand which ids apply
// gives to new sections.
std::vector<std::string> sectionNames(const Report& r) {
    std::vector<std::string> names;
    for (const ReportSection& s : r.sections) names.push_back(s.name);
    return names;
}

TEST(ReportTemplate, BuiltInsTable) {
    const auto& all = ReportTemplate::builtIns();
    // Stops the test on a wrong count, because the loop below indexes three arrays of six entries
    // with the same i.
    ASSERT_EQ(all.size(), 6u);
    const char* ids[] = {"6B1F2C3A-0000-4000-8000-000000000001", "6B1F2C3A-0000-4000-8000-000000000002",
                         "6B1F2C3A-0000-4000-8000-000000000003", "6B1F2C3A-0000-4000-8000-000000000004",
                         "6B1F2C3A-0000-4000-8000-000000000005", "6B1F2C3A-0000-4000-8000-000000000006"};
    const char* names[] = {"Move-out walkthrough", "Move-in walkthrough", "Job progress",
                           "Before/After",         "Site visit",          "Cleaning checklist"};
    const PerPage perPage[] = {PerPage::four, PerPage::four, PerPage::two, PerPage::two, PerPage::six, PerPage::six};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id.toString(), ids[i]);
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].perPage, perPage[i]);
        EXPECT_TRUE(all[i].builtIn);
        EXPECT_EQ(all[i].paper, Paper::letter);
        EXPECT_TRUE(all[i].includeCover && all[i].includeIndex && all[i].sectionBreaks && all[i].showNotes);
        EXPECT_FALSE(all[i].landscape);
        // Index 3 is Before/After, the one built-in that pairs photos.
        EXPECT_EQ(all[i].pairInOrder, i == 3);
    }
    EXPECT_EQ(all[1].sections, all[0].sections);
    EXPECT_EQ(all[0].sections.size(), 7u);
    EXPECT_EQ(all[4].captionTemplate, "{date} {time} \u00B7 {location}");
    EXPECT_EQ(all[5].title, "Cleaning Visit");
    EXPECT_EQ(&ReportTemplate::builtIns(), &all) << "made once";
}

TEST(ReportTemplate, ApplyToEmptyReportReplacesSections) {
    Report r = Report::make({}, {testSection(1001, "Old")});
    // The pair names photos the report doesn't hold, and it must be gone after apply.
    r.pairs = {{testID(1), testID(2)}};
    r.apply(builtIn("Before/After"));
    EXPECT_EQ(sectionNames(r), std::vector<std::string>{"Photos"});
    EXPECT_NE(r.sections[0].id, testID(1001));
    EXPECT_EQ(r.settings.title, "Before and After");
    EXPECT_EQ(r.settings.perPage, PerPage::two);
    EXPECT_EQ(r.settings.captionTemplate, "{date}");
    EXPECT_TRUE(r.pairs.empty());

    ReportTemplate blank = builtIn("Site visit");
    // Names that are blank once trimmed create no section; with all three blank the report still
    // ends up with Photos.
    blank.sections = {"  ", "\t", ""};
    Report other = Report::make();
    other.apply(blank);
    EXPECT_EQ(sectionNames(other), std::vector<std::string>{"Photos"});
}

// Sections are added when no existing name matches ignoring case; existing ones stay as they are.
TEST(ReportTemplate, ApplyToReportWithPhotosAppendsMissingSections) {
    Report r{{}, {testSection(1001, "Kitchen"), testSection(1002, "before WORK")}, {testPhoto(1, 1001)}, {}};
    ReportTemplate t = builtIn("Job progress");
    // The padded name is trimmed, then added although another Completed has just been appended:
    // names are matched against the sections the report had before, not against each other.
    t.sections.push_back(" Completed\t");
    r.apply(t);
    EXPECT_EQ(sectionNames(r), (std::vector<std::string>{"Kitchen", "before WORK", "In progress", "Completed",
                                                          "Completed"}));
    EXPECT_EQ(r.sections[0].id, testID(1001));
}

// Applying changes only the ten template settings.
TEST(ReportTemplate, ApplyKeepsOtherSettings) {
    Report r{{}, {testSection(1001, "A")}, {testPhoto(1, 1001)}, {}};
    ReportSettings& s = r.settings;
    s.client = "ACME";
    s.siteAddress = "1 Main St";
    s.reportDate = DateTime{12345.5};
    s.preparedBy = "Jo";
    s.dateStyle = DateStyle::iso;
    s.clock24 = true;
    s.quality = ImageQuality::high;
    s.coverPhoto = testID(1);
    s.showHeader = false;
    // Copied after the fields above are set and before apply, so it holds what must survive. Three
    // settings are then taken from the template; the comparison relies on its other settings being
    // equal to the ReportSettings defaults.
    ReportSettings expected = s;
    const ReportTemplate& t = builtIn("Cleaning checklist");
    expected.title = t.title;
    expected.perPage = t.perPage;
    expected.captionTemplate = t.captionTemplate;
    r.apply(t);
    EXPECT_EQ(r.settings, expected);
}

TEST(ReportTemplate, BeforeAfterPairsEverySectionInOrder) {
    Report r{{}, {testSection(1001, "Photos")},
             {testPhoto(1, 1001), testPhoto(2, 1001), testPhoto(3, 1001), testPhoto(4, 1001)}, {}};
    r.apply(builtIn("Before/After"));
    EXPECT_EQ(r.pairs, (std::vector<PhotoPair>{{testID(1), testID(2)}, {testID(3), testID(4)}}));
}

TEST(ReportTemplate, SavedTemplateRecreatesSectionsAndNeverPairs) {
    Report source{{}, {testSection(1001, "Front"), testSection(1002, ""), testSection(1003, "Front")},
                  {testPhoto(1, 1001), testPhoto(2, 1001)}, {}};
    source.settings.title = "Roof";
    source.settings.landscape = true;
    source.settings.footerText = "Confidential";
    ReportTemplate t = ReportTemplate::fromReport("Mine", source);
    EXPECT_FALSE(t.builtIn);
    EXPECT_FALSE(t.pairInOrder);
    EXPECT_EQ(t.name, "Mine");
    // Saving copies the names as they are, blank and repeated ones included. The filtering happens
    // in apply, which drops the blank name and keeps both Fronts.
    EXPECT_EQ(t.sections, (std::vector<std::string>{"Front", "", "Front"}));
    EXPECT_NE(ReportTemplate::fromReport("Mine", source).id, t.id);

    Report target = Report::make();
    target.apply(t);
    EXPECT_EQ(sectionNames(target), (std::vector<std::string>{"Front", "Front"}));
    EXPECT_NE(target.sections[0].id, testID(1001));
    EXPECT_EQ(target.settings.title, "Roof");
    EXPECT_TRUE(target.settings.landscape);
    EXPECT_EQ(target.settings.footerText, "Confidential");
    EXPECT_TRUE(target.pairs.empty());
}

}  // namespace
}  // namespace lumograph
