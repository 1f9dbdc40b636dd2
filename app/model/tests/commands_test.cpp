/*
 * Drives the model's editing commands, from rotation and focus to sections, pairs, templates,
 * logos, new reports and the sample, and checks both the report in memory and the files in the
 * storage folder. The tests that need a model build a fresh one on a ModelFixture, give it a small
 * report, call a command, then compare photo order, sections, pairs, focus or notice. The revision
 * counter is read just before a command to tell whether it counted as a change. Logos and the
 * sample are finished in the background and report saves may be delayed, so those tests wait
 * before they look at results or files.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "list_move.h"
#include "held_decode_budget.h"
#include "lumograph/image/photo_images.h"
#include "model_fixture.h"
#include "storage_journal.h"
#include "stored_file.h"
#include "support/photo_fixtures.h"
#include "support/test_images.h"

namespace lumograph::app::testing {
namespace {

// Sections 1000 (photos 1, 2, 3), 1001 (photos 4, 5) and 1002 (empty), with photo 6 of
// section 1000 standing after the photos of 1001 in the flat list.
Report threeSections() {
    // Sections come first because each photo below names its section by ID; 1002 gets no photo and
    // serves as the empty destination in the move tests.
    Report report = Report::make({}, {testSection(1000, "A"), testSection(1001, "B"), testSection(1002, "C")});
    // The flat list is 1 2 3 4 5 6, while the report order goes section by section: 1 2 3 6 4 5.
    // Photo 6 makes the two differ, so a command that confuses them gives a visibly wrong result.
    // Adding or moving a photo here changes the expected orders in the tests below.
    for (auto [id, section] : std::vector<std::pair<int, int>>{{1, 1000}, {2, 1000}, {3, 1000}, {4, 1001}, {5, 1001}, {6, 1000}}) {
        report.photos.push_back(testPhoto(id, section));
    }
    return report;
}

// Reads only the last byte of each ID, which is enough to tell photos 1 to 6 apart. Photos whose
// numbers are equal modulo 256 would look the same here.
std::vector<int> flatOrder(const Report& report) {
    std::vector<int> order;
    for (const ReportPhoto& photo : report.photos) order.push_back(photo.id.bytes()[15]);
    return order;
}

// The destination is a gap counted in the list before anything is taken out, so it runs from 0 to
// the list's size. Moving {0} to 2 in a b c puts a before c, giving b a c, and 3 is the end. With
// {0, 2} to 1, one moved item stood before the gap, so both go in at 0 ahead of b: a c b. One
// index out of range cancels the whole move.
TEST(ListMove, FollowsTheListMoveConvention) {
    struct Row {
        std::set<int> from;
        int to;
        std::vector<char> expected;
    };
    const std::vector<Row> rows = {
        {{0}, 2, {'b', 'a', 'c'}}, {{0}, 3, {'b', 'c', 'a'}}, {{2}, 0, {'c', 'a', 'b'}},
        {{0, 2}, 1, {'a', 'c', 'b'}}, {{1}, 1, {'a', 'b', 'c'}}, {{}, 0, {'a', 'b', 'c'}},
        // Out of range: nothing moves.
        {{0}, 4, {'a', 'b', 'c'}}, {{3}, 0, {'a', 'b', 'c'}}, {{-1}, 0, {'a', 'b', 'c'}}, {{0}, -1, {'a', 'b', 'c'}},
    };
    for (const Row& row : rows) {
        std::vector<char> list = {'a', 'b', 'c'};
        listMove(list, row.from, row.to);
        EXPECT_EQ(list, row.expected) << "to " << row.to;
    }
}

TEST(Commands, RotationWrapsAndTakesTheSelectionBeforeTheFocus) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    Report report = threeSections();
    // The lowest 64-bit value is a multiple of four, so it counts as no turn, and one step back
    // must give 3. Subtracting before reducing would overflow a signed integer.
    report.photos[0].quarterTurns = INT64_MIN;  // read from a damaged file
    report.photos[1].quarterTurns = 3;
    model.setReport(report);
    model.setSelection({testID(1), testID(2)});
    model.setFocusID(testID(3));
    // Photo 1 goes from 0 round to 3 and photo 2 from 3 to 2. Photo 3 has the focus but is not
    // selected, so it stays at 0.
    model.rotate(-1);
    EXPECT_EQ(model.report().photo(testID(1))->quarterTurns, 3);
    EXPECT_EQ(model.report().photo(testID(2))->quarterTurns, 2);
    EXPECT_EQ(model.report().photo(testID(3))->quarterTurns, 0);
    // With the selection empty the focused photo is the one to turn; four turns must come back to
    // 0 and not add up to 4.
    model.setSelection({});
    for (int i = 0; i < 4; ++i) model.rotate(1);
    EXPECT_EQ(model.report().photo(testID(3))->quarterTurns, 0);
    // Nothing to turn still counts as a change.
    model.setFocusID(std::nullopt);
    const std::int64_t revision = model.revision();
    model.rotate(1);
    EXPECT_EQ(model.revision(), revision + 1);
}

TEST(Commands, EditsOfAMissingPhotoChangeNothing) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(threeSections());
    const std::int64_t revision = model.revision();
    model.setCaption(testID(99), "x");
    model.setStampOverride("", testID(99));
    EXPECT_EQ(model.revision(), revision);
    model.setCaption(testID(1), model.report().photo(testID(1))->caption);  // equal still counts
    EXPECT_EQ(model.revision(), revision + 1);
    // An empty override is a value of its own: it is stored as an empty string and not turned into
    // "no override".
    model.setStampOverride("", testID(1));
    EXPECT_EQ(model.report().photo(testID(1))->stampOverride, std::optional<std::string>(""));
}

TEST(Commands, FocusSteppingFollowsReportOrder) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(threeSections());  // report order: 1 2 3 6 4 5
    model.setMode(ViewMode::pages);
    // With no focus, a step forward lands on the first photo in report order, and stepping also
    // switches from the pages to the single photo.
    model.moveFocus(1);
    EXPECT_EQ(model.focusID(), testID(1));
    EXPECT_EQ(model.mode(), ViewMode::photo);
    // In the flat list photo 4 follows photo 3, but 6 is the next one of the same section, so the
    // step goes to 6.
    model.setFocusID(testID(3));
    model.moveFocus(1);
    EXPECT_EQ(model.focusID(), testID(6));
    // Without a focus, a step back starts from the end of the report order, which is photo 5, not
    // photo 6 as in the flat list. The next step forward has nowhere to go and stays there.
    model.setFocusID(std::nullopt);
    model.moveFocus(-1);
    EXPECT_EQ(model.focusID(), testID(5));
    model.moveFocus(1);
    EXPECT_EQ(model.focusID(), testID(5));
    // The selection and the current section follow the focus: photo 5 alone is selected and its
    // section 1001 becomes current.
    EXPECT_EQ(model.selection(), PhotoIDs{testID(5)});
    EXPECT_EQ(model.currentSection(), testID(1001));
}

TEST(Commands, MovingTheFocusedPhotoCrossesSectionsAndDissolvesItsPair) {
    // `flat` is the whole flat list expected after the step, and `section` the section the moved
    // photo should then belong to.
    struct Row {
        int photo, step;
        std::vector<int> flat;
        int section;
    };
    const std::vector<Row> rows = {
        {1, 1, {2, 1, 3, 4, 5, 6}, 1000},  // within the section
        {3, 1, {1, 2, 6, 4, 5, 3}, 1000},  // swaps across photos of another section
        {6, 1, {1, 2, 3, 6, 4, 5}, 1001},  // down past the edge: first of the next section
        {4, -1, {1, 2, 3, 5, 6, 4}, 1000},  // up past the edge: last of the previous section
        {1, -1, {1, 2, 3, 4, 5, 6}, 1000},  // the first photo of the first section stays
        {5, 1, {1, 2, 3, 4, 6, 5}, 1002},  // into an empty section: the end of the list
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.photo);
        ModelFixture fixture;
        AppModel& model = *fixture.model;
        Report report = threeSections();
        // Photos 4 and 5 form the one pair, so the rows that move either of them out of 1001 show
        // whether it is dissolved.
        report.pairs.push_back({testID(4), testID(5)});
        model.setReport(report);
        model.setFocusID(testID(row.photo));
        const std::int64_t revision = model.revision();
        model.moveFocusedPhoto(row.step);
        EXPECT_EQ(flatOrder(model.report()), row.flat);
        EXPECT_EQ(model.report().photo(testID(row.photo))->sectionID, testID(row.section));
        // Holds for the blocked row too: photo 1 stepping up stays where it is, yet the revision
        // rises by one.
        EXPECT_EQ(model.revision(), revision + 1);
        // Photos 4 and 5 start in 1001 and the others in 1000. Leaving a section dissolves the
        // pair only if the moved photo belongs to it: photo 6 goes to 1001 and the pair stays,
        // while photo 4 going to 1000 or photo 5 going to 1002 ends it.
        const bool leftSection = row.section != (row.photo >= 4 && row.photo <= 5 ? 1001 : 1000);
        EXPECT_EQ(model.report().pairs.empty(), leftSection && (row.photo == 4 || row.photo == 5));
    }
}

TEST(Commands, ReorderingASectionKeepsTheOtherSectionsPlaces) {
    ModelFixture fixture;
    fixture.model->setReport(threeSections());
    // Section 1000 holds places 0, 1, 2 and 5 of the flat list. The new section order 2 3 6 1 is
    // written into just those places, so 4 and 5 keep theirs and the list reads 2 3 6 4 5 1. The 4
    // is the gap after the section's last photo.
    fixture.model->movePhotos(testID(1000), {0}, 4);  // section order 1 2 3 6 -> 2 3 6 1
    EXPECT_EQ(flatOrder(fixture.model->report()), (std::vector<int>{2, 3, 6, 4, 5, 1}));
    // The section has four photos, so index 7 names none of them and the order stays as it was.
    fixture.model->movePhotos(testID(1000), {7}, 0);
    EXPECT_EQ(flatOrder(fixture.model->report()), (std::vector<int>{2, 3, 6, 4, 5, 1}));
}

TEST(Commands, MovingTheSelectionKeepsWholePairsAndIgnoresMissingSections) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    Report report = threeSections();
    report.pairs = {{testID(1), testID(2)}, {testID(4), testID(5)}};
    model.setReport(report);
    model.setSelection({testID(1), testID(2), testID(4)});
    // The moved photos go to the end of the flat list in their earlier order: 3 5 6, then 1 2 4.
    // Pair 1 and 2 moves whole and survives; pair 4 and 5 is split between two sections and is
    // dropped.
    model.moveSelection(testID(1002));
    EXPECT_EQ(flatOrder(model.report()), (std::vector<int>{3, 5, 6, 1, 2, 4}));
    EXPECT_EQ(model.report().pairs, (std::vector<PhotoPair>{{testID(1), testID(2)}}));
    EXPECT_EQ(model.currentSection(), testID(1002));
    // A section that does not exist would make the photos vanish from every page.
    const Report before = model.report();
    model.moveSelection(testID(1999));
    EXPECT_EQ(model.report(), before);
}

TEST(Commands, RemovalMovesTheFocusToThePhotoNowInItsPlace) {
    struct Row {
        PhotoIDs removed;
        std::optional<int> focus;
        std::optional<int> expected;
    };
    // The focus keeps its position in report order. Removing 2 at position 1 brings 3 there;
    // removing 4 and 5 leaves 1 2 3 6, so a focus on 5 falls back to the last one, 6. When no
    // photo is left there is no focus.
    const std::vector<Row> rows = {
        {{testID(2)}, 2, 3},                      // the next photo in report order
        {{testID(4), testID(5)}, 5, 6},           // past the end: the new last photo
        {{testID(1)}, 3, 3},                      // focus elsewhere stays
        {{testID(1), testID(2), testID(3), testID(4), testID(5), testID(6)}, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        ModelFixture fixture;
        AppModel& model = *fixture.model;
        Report report = threeSections();
        report.settings.coverPhoto = testID(2);
        model.setReport(report);
        // The order here is 1 2 3 6 4 5; the rows' expectations use it.
        model.directory();
        for (const ReportPhoto& photo : model.report().photos) writeFile(fixture.originals() / photo.file, "x");
        model.setFocusID(row.focus ? std::optional<Uuid>(testID(*row.focus)) : std::nullopt);
        model.removePhotos(row.removed);
        EXPECT_EQ(model.focusID(), row.expected ? std::optional<Uuid>(testID(*row.expected)) : std::nullopt);
        // The files are looked at only after the pending save is done, because the copies are
        // expected to be gone by then and the stored report must already match the model.
        ASSERT_TRUE(waitUntil([&] { return !model.savePending(); }));
        for (const Uuid& id : row.removed) {
            EXPECT_EQ(model.report().photo(id), nullptr);
            EXPECT_FALSE(std::filesystem::exists(fixture.originals() / ("photo-" + std::to_string(id.bytes()[15]) + ".jpg")));
        }
        // Stored, so no moment leaves the stored report naming deleted copies.
        ASSERT_TRUE(fixture.storedReport());
        EXPECT_EQ(fixture.storedReport()->photos.size(), model.report().photos.size());
        // Photo 2 is the cover, so the rows that remove it must also clear the cover setting, or
        // it would name a photo the report no longer has.
        if (row.removed.count(testID(2)) != 0) {
            EXPECT_FALSE(model.report().settings.coverPhoto);
        }
    }
}

TEST(Commands, Sections) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(threeSections());
    // An empty name is replaced by one made from the new section's number, the fourth here. Only a
    // truly empty name counts: two spaces are kept as typed further down.
    const Uuid added = model.addSection("");
    EXPECT_EQ(model.report().section(added)->name, "Section 4");
    EXPECT_EQ(model.currentSection(), added);
    EXPECT_EQ(model.report().section(model.addSection("  "))->name, "  ");

    // The receiver of a deleted section's photos: the one before, or the second.
    model.setReport(threeSections());
    model.setCurrentSection(testID(1000));
    // The first section has none before it, so its photos go to the second, 1001, which also
    // becomes current because the deleted one was.
    model.deleteSection(testID(1000));
    EXPECT_EQ(model.report().photo(testID(1))->sectionID, testID(1001));
    EXPECT_EQ(model.currentSection(), testID(1001));
    // Deleting the empty 1002 leaves 1001 alone. Deleting that as well must do nothing, since its
    // six photos would have no section to go to.
    model.deleteSection(testID(1002));
    model.deleteSection(testID(1001));  // the only section stays
    EXPECT_EQ(model.report().sections.size(), 1u);
    EXPECT_EQ(model.report().photos.size(), 6u);

    model.setReport(threeSections());
    model.moveSections({2}, 0);
    EXPECT_EQ(model.report().sections.front().name, "C");
    const std::int64_t revision = model.revision();
    // Renaming an unknown section must not raise the revision, as with edits of a missing photo.
    model.renameSection(testID(1999), "x");
    EXPECT_EQ(model.revision(), revision);
}

TEST(Commands, PairingNotices) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    Report report = Report::make({}, {testSection(1000, "A")});
    for (int id = 1; id <= 5; ++id) report.photos.push_back(testPhoto(id, 1000));
    model.setReport(report);
    // No section given means the whole report. Five photos make two pairs and leave one over, and
    // the notice uses the plural; the next case has two photos and checks the singular.
    model.pairInOrder(std::nullopt);
    EXPECT_EQ(model.notice(), QString("Made 2 before/after pairs."));
    model.setReport(Report::make({}, {testSection(1000, "A")}, {testPhoto(1, 1000), testPhoto(2, 1000)}));
    model.pairInOrder(testID(1000));
    EXPECT_EQ(model.notice(), QString("Made 1 before/after pair."));
    // The same call again finds both photos already paired, so it makes no pair and says why.
    model.pairInOrder(testID(1000));
    EXPECT_EQ(model.notice(), QString("Nothing to pair: every photo there is already paired (or there's only one)."));

    model.setReport(Report::make({}, {testSection(1000, "A")},
                                 {testPhoto(1, 1000, "kitchen before.jpg"), testPhoto(2, 1000, "kitchen after.jpg")}));
    model.pairByName();
    EXPECT_EQ(model.notice(), QString("Paired 1 by name."));
    model.setReport(threeSections());
    model.pairByName();
    EXPECT_EQ(model.notice(), QString::fromUtf8("No photos with matching \u201Cbefore\u201D and \u201Cafter\u201D names."));

    // Three photos are selected, so no pair can be made and the notice tells how many are needed,
    // even though one of them has the focus.
    model.setSelection({testID(1), testID(2), testID(3)});
    model.setFocusID(testID(1));
    model.pairSelection();
    EXPECT_EQ(model.notice(), QString("Select two photos (Ctrl+click) to pair them as before and after."));
    // Photo 4 is named first, yet 1 comes out as the before and 4 as the after: the order in which
    // photos are given here does not decide their roles.
    model.setSelection({testID(4), testID(1)});
    model.pairSelection();
    EXPECT_EQ(model.report().pairs, (std::vector<PhotoPair>{{testID(1), testID(4)}}));
}

TEST(Commands, SavingATemplateReplacesOneOfTheSameNameIgnoringCase) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    EXPECT_TRUE(model.saveTemplate("Site Visit"));
    EXPECT_TRUE(model.saveTemplate("Other"));
    const Uuid id = model.userTemplates().front().id;
    // The name differs only in case, so the first template is replaced in its place: it keeps its
    // ID and its position in the list but takes the new spelling.
    EXPECT_TRUE(model.saveTemplate("site visit"));
    ASSERT_EQ(model.userTemplates().size(), 2u);
    EXPECT_EQ(model.userTemplates().front().id, id);
    EXPECT_EQ(model.userTemplates().front().name, "site visit");
    model.applyTemplate(model.userTemplates().back());
    EXPECT_EQ(model.notice(), QString::fromUtf8("Applied \u201COther\u201D."));
    model.deleteTemplate(id);
    EXPECT_EQ(model.userTemplates().size(), 1u);
    // The deletion has to reach the file as well, or the template would be back at the next load.
    EXPECT_EQ(json::fromJson<std::vector<ReportTemplate>>(readText(fixture.path("templates.json")))->size(), 1u);
}

// A template file that cannot be written is no "Template saved": the system's reason is
// told, and the template does not stay in the list as if it were kept.
TEST(Commands, ATemplateThatCannotBeWrittenSaysSo) {
    ModelFixture fixture;
    // A directory standing where the file should go makes the write fail for root too, which
    // removing write permission would not do.
    std::filesystem::create_directories(fixture.path("templates.json"));
    EXPECT_FALSE(fixture.model->saveTemplate("Mine"));
    EXPECT_EQ(fixture.model->error(),
              "Couldn't save the template: " + describe(std::make_error_code(std::errc::is_a_directory)));
    EXPECT_TRUE(fixture.model->userTemplates().empty());
}

TEST(Commands, ALogoIsStoredAsAPngOfAtMost600Pixels) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    const auto chosen = fixture.scratch / "logo-source.png";
    // The longer side is brought down to 600 and the proportions kept, so 2400 by 1200 is stored
    // as 600 by 300.
    ASSERT_TRUE(writePhoto(chosen, {.width = 2400, .height = 1200, .suffix = ".png"}));
    // Queued as the answer to the file dialog before chooseLogo asks for it.
    fixture.desktop->openAnswers.push_back({QString::fromStdString(chosen.string())});
    model.chooseLogo();
    ASSERT_TRUE(waitUntil([&] { return model.logo() != nullptr; }));
    EXPECT_EQ(model.logo()->width(), 600);
    EXPECT_EQ(model.company().logoFile, std::optional<std::string>("logo.png"));
    std::optional<PixelSize> stored = PhotoImages::orientedPixelSize(fixture.path("logo.png"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, 600);
    EXPECT_EQ(stored->height, 300);

    // Not an image: the earlier logo stays.
    writeFile(fixture.scratch / "notes.txt", "text");
    ASSERT_TRUE(useLogoAndWait(model, fixture.scratch / "notes.txt"));
    EXPECT_EQ(model.error(), QString("That file isn't an image Lumograph can read."));
    EXPECT_TRUE(model.logo());

    // Removal has three parts that must agree: the image in memory, the file name in the company
    // profile and the stored PNG.
    model.removeLogo();
    EXPECT_FALSE(model.logo());
    EXPECT_FALSE(model.company().logoFile);
    EXPECT_FALSE(std::filesystem::exists(fixture.path("logo.png")));
}

// A logo that cannot be stored is no unreadable image, and the earlier logo survives.
TEST(Commands, ALogoThatCannotBeStoredKeepsTheEarlierOne) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    const auto chosen = fixture.scratch / "logo.jpg";
    ASSERT_TRUE(writePhoto(chosen, {.width = 60, .height = 40}));
    ASSERT_TRUE(useLogoAndWait(model, chosen));
    const Bytes earlier = readFile(fixture.path("logo.png"));
    model.directory();
    // The folder can still be read and entered, but no file can be created or replaced in it, so
    // storing the new logo fails with "permission denied". Root is not bound by these bits, which
    // is why the checks split on the user ID.
    std::filesystem::permissions(fixture.path(""), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {
        ASSERT_TRUE(useLogoAndWait(model, chosen));
    } else {
        // root writes anyway: the new logo comes.
        const ImageRef before = model.logo();
        // A logo is already there, so waiting for one to exist would end at once; the wait is for
        // a different image.
        model.useLogo(QString::fromStdString(chosen.string()));
        ASSERT_TRUE(waitUntil([&] { return model.logo() != before; }));
    }
    // Write permission is given back because nothing inside the folder could be deleted without
    // it.
    std::filesystem::permissions(fixture.path(""), std::filesystem::perms::owner_all);
    if (::geteuid() != 0) {
        EXPECT_EQ(model.error(),
                  "Couldn't save the logo: " + describe(std::make_error_code(std::errc::permission_denied)));
    }
    // The same picture was chosen both times, so the bytes are expected to match for root as well,
    // where the file is written again.
    EXPECT_EQ(readFile(fixture.path("logo.png")), earlier);
}

// Choosing a logo that is decoded whole (a progressive JPEG) while another thread holds the
// whole decode budget returns at once: the main thread never waits for the budget. The
// logo comes once the budget is let go; a logo removed meanwhile stays removed.
TEST(Commands, ALogoIsReadWithoutWaitingOnTheMainThread) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    const auto chosen = fixture.scratch / "logo.jpg";
    writeFile(chosen, *encodedImage(".jpg[interlace]", 800, 400));
    HeldDecodeBudget held;

    model.useLogo(QString::fromStdString(chosen.string()));
    model.removeLogo();  // the choice dropped while it waits
    model.useLogo(QString::fromStdString(chosen.string()));
    // The budget is let go further down on this same thread, so a call that waited for it here
    // could return only once the hold had run out. No timeout means neither choice blocked.
    EXPECT_FALSE(held.timedOut());
    EXPECT_FALSE(model.logo());
    // Now the second choice can be decoded. The first was dropped by removeLogo and must not undo
    // or delay it; 800 by 400 comes out 600 wide.
    held.letGo();
    ASSERT_TRUE(waitUntil([&] { return model.logo() != nullptr; }));
    EXPECT_EQ(model.logo()->width(), 600);
    EXPECT_EQ(model.company().logoFile, std::optional<std::string>("logo.png"));
    EXPECT_FALSE(model.error());

    // Removed while being read: nothing comes back.
    model.useLogo(QString::fromStdString(chosen.string()));
    model.removeLogo();
    // That something does not happen cannot be waited for, so events run for a while to give a
    // late result the chance to arrive.
    spin(300);
    EXPECT_FALSE(model.logo());
    EXPECT_FALSE(model.company().logoFile);
}

TEST(Commands, NewReportKeepsTheLayoutAndDeletesOnlyTheCopies) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    Report report = threeSections();
    report.settings.title = "Old";
    report.settings.client = "Client";
    report.settings.perPage = PerPage::four;
    report.settings.footerText = "Foot";
    report.settings.coverPhoto = testID(1);
    model.setReport(report);
    model.directory();
    for (const ReportPhoto& photo : report.photos) writeFile(fixture.originals() / photo.file, "x");
    // The report does not name this file, so it must be the one still there when the originals are
    // counted at the end.
    writeFile(fixture.originals() / "other.jpg", "x");
    model.setFocusID(testID(1));
    model.setMode(ViewMode::pages);
    model.newReport();
    const Report& fresh = model.report();
    EXPECT_EQ(fresh.settings.title, "Photo Report");
    EXPECT_TRUE(fresh.settings.client.empty());
    EXPECT_EQ(fresh.settings.perPage, PerPage::four);
    EXPECT_EQ(fresh.settings.footerText, "Foot");
    EXPECT_FALSE(fresh.settings.coverPhoto);
    ASSERT_EQ(fresh.sections.size(), 1u);
    EXPECT_EQ(fresh.sections[0].name, "Photos");
    EXPECT_TRUE(fresh.photos.empty());
    EXPECT_FALSE(model.focusID());
    EXPECT_EQ(model.mode(), ViewMode::photo);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.originals()), {}), 1);
}

TEST(Commands, TheSampleIsInstalledOnAnUnchangedReport) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.loadSample();
    // The sample counts as one import under way while it is being made; the count returning to 0
    // is the sign that it is finished, installed or dropped.
    EXPECT_EQ(model.importing(), 1);
    ASSERT_TRUE(waitUntil([&] { return model.importing() == 0; }, 120000));
    EXPECT_EQ(model.report().photos.size(), 14u);
    EXPECT_EQ(model.thumbs().size(), 14u);
    // Each copy's thumbnail is kept beside it.
    for (const ReportPhoto& photo : model.report().photos) {
        EXPECT_TRUE(std::filesystem::is_regular_file(fixture.path("Report/Thumbnails") / (photo.file + ".thumb")));
    }
    EXPECT_FALSE(model.company().name.empty());
    ASSERT_TRUE(model.focusID());
    EXPECT_EQ(model.selection(), PhotoIDs{*model.focusID()});
    EXPECT_EQ(*model.focusID(), model.report().orderedPhotos().front().id);
    // Its copies were listed in the journal while they were written, and are no more.
    EXPECT_EQ(StorageJournal::decode(readText(fixture.path("journal.json"))), StorageJournal{});
}

// Work done while the sample is made is never thrown away for it.
TEST(Commands, TheSampleIsDroppedWhenTheReportChangedMeanwhile) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.loadSample();
    // The edit comes before the first wait, while the sample is still being made, so the report is
    // no longer the one loadSample started from.
    model.editReport([](Report& r) { r.settings.title = "Mine"; });
    ASSERT_TRUE(waitUntil([&] { return model.importing() == 0; }, 120000));
    EXPECT_EQ(model.report().settings.title, "Mine");
    EXPECT_TRUE(model.report().photos.empty());
    // The copies and thumbnails made for the dropped sample must be deleted too. A
    // directory_iterator on a missing folder throws, so this also needs the folders themselves to
    // be there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.originals()), {}), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.path("Report/Thumbnails")), {}), 0);
    EXPECT_EQ(StorageJournal::decode(readText(fixture.path("journal.json"))), StorageJournal{});
}

}  // namespace
}  // namespace lumograph::app::testing
