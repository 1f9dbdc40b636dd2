/*
 * Checks what AppModel does when its fields are written: who is notified, when the revision moves,
 * what is saved, and when the layout is made again. A table drives the same sequence of writes
 * through every listed setter, and the tests after it take up single behaviours: the cached
 * layout, the content handed to drawing, stamps and pairing. Each test, and each row of the table,
 * works on a fixture of its own, so counts and revisions start from zero.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QSignalSpy>

#include "lumograph/layout/paginator.h"
#include "lumograph/render/report_renderer.h"
#include "model_fixture.h"

namespace lumograph::app::testing {
namespace {

// One row: a field written with its current value and with a different one. Catches
// setters that notify without a change, or effects that skip equal assignments.
struct FieldRow {
    const char* name;
    std::function<void(AppModel&)> writeEqual;
    std::function<void(AppModel&)> writeDifferent;
    // The field's own change signal, held as a member pointer so that one loop can watch them all.
    void (AppModel::*signal)();
    int revisionSteps;  // revision increments per assignment, equal or not
    // Whether the equal write alone leaves a save pending.
    bool schedulesSave;
};

// Each row writes an equal value, a different one, and that different one again; the change signal
// has to count 0, 1 and 1 along the way, while the revision moves with each assignment whether or
// not it changed anything.
TEST(AppModelFields, EqualWritesNotifyNoOneButEffectsAlwaysRun) {
    // Made once, outside the row: two stored images are equal only when they are the same object,
    // so a picture made anew at each write would notify a second time.
    const ImageRef picture = StoredImage::make(*Bitmap::make(2, 2));
    // Several equal writes spell out the value a new model starts with, such as photo mode or no
    // error, so a changed default breaks its row here. An empty PhotoIDs and a progress of 0.0 are
    // values, and so differ from none.
    const std::vector<FieldRow> rows = {
        {"report", [](AppModel& m) { m.setReport(m.report()); },
         [](AppModel& m) { Report r = m.report(); r.settings.title = "T"; m.setReport(r); },
         &AppModel::reportChanged, 1, true},
        {"company", [](AppModel& m) { m.setCompany(m.company()); },
         [](AppModel& m) { m.setCompany({"Acme", "", std::nullopt}); }, &AppModel::companyChanged, 1, false},
        {"userTemplates", [](AppModel& m) { m.setUserTemplates(m.userTemplates()); },
         [](AppModel& m) { m.setUserTemplates({ReportTemplate::builtIns().front()}); },
         &AppModel::userTemplatesChanged, 0, false},
        {"logo", [](AppModel& m) { m.setLogo(m.logo()); },
         [&](AppModel& m) { m.setLogo(picture); }, &AppModel::logoChanged, 1, false},
        {"selection", [](AppModel& m) { m.setSelection(m.selection()); },
         [](AppModel& m) { m.setSelection({testID(1)}); }, &AppModel::selectionChanged, 0, false},
        {"focusID", [](AppModel& m) { m.setFocusID(std::nullopt); },
         [](AppModel& m) { m.setFocusID(testID(1)); }, &AppModel::focusIDChanged, 0, false},
        {"mode", [](AppModel& m) { m.setMode(ViewMode::photo); }, [](AppModel& m) { m.setMode(ViewMode::pages); },
         &AppModel::modeChanged, 0, false},
        {"error", [](AppModel& m) { m.setError(std::nullopt); }, [](AppModel& m) { m.setError("E"); },
         &AppModel::errorChanged, 0, false},
        {"removeConfirm", [](AppModel& m) { m.setRemoveConfirm(std::nullopt); },
         [](AppModel& m) { m.setRemoveConfirm(PhotoIDs{}); }, &AppModel::removeConfirmChanged, 0, false},
        {"exportProgress", [](AppModel& m) { m.setExportProgress(std::nullopt); },
         [](AppModel& m) { m.setExportProgress(0.0); }, &AppModel::exportProgressChanged, 0, false},
        {"exportFinishing", [](AppModel& m) { m.setExportFinishing(false); },
         [](AppModel& m) { m.setExportFinishing(true); }, &AppModel::exportFinishingChanged, 0, false},
    };
    for (const FieldRow& row : rows) {
        // Names the row in a failure message, as all rows share the same checks.
        SCOPED_TRACE(row.name);
        ModelFixture fixture;
        AppModel& model = *fixture.model;
        QSignalSpy changed(&model, row.signal);
        QSignalSpy revision(&model, &AppModel::revisionChanged);

        row.writeEqual(model);
        EXPECT_EQ(changed.count(), 0);
        // For "report" the revision is 1 after this write and 2 after the next; for "mode" it
        // stays 0 throughout.
        EXPECT_EQ(model.revision(), row.revisionSteps);
        EXPECT_EQ(revision.count(), row.revisionSteps);
        EXPECT_EQ(model.savePending(), row.schedulesSave);

        row.writeDifferent(model);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(model.revision(), 2 * row.revisionSteps);
        // The field already holds this value now, so the signal count has to stay at 1.
        row.writeDifferent(model);
        EXPECT_EQ(changed.count(), 1);
    }
}

// A progress that is not a number equals nothing, so writing it always notifies.
TEST(AppModelFields, NaNProgressAlwaysNotifies) {
    ModelFixture fixture;
    QSignalSpy changed(fixture.model.get(), &AppModel::exportProgressChanged);
    fixture.model->setExportProgress(std::nan(""));
    // This second write is the telling one: the first goes from none to a value and would notify
    // in any case.
    fixture.model->setExportProgress(std::nan(""));
    EXPECT_EQ(changed.count(), 2);
}

// Company and templates are written at every assignment, equal or not.
TEST(AppModelFields, CompanyAndTemplatesAreWrittenOnEveryAssignment) {
    ModelFixture fixture;
    fixture.model->setCompany(fixture.model->company());
    // Looked for straight after the call, without turning the event loop, so the setter itself has
    // to write the file.
    EXPECT_TRUE(std::filesystem::exists(fixture.path("company.json")));
    EXPECT_TRUE(fixture.model->setUserTemplates({}));
    EXPECT_EQ(readText(fixture.path("templates.json")), "[]");
}

// The edit leaves the report as it was, yet the signal comes. This is where editReport() differs
// from setReport(), which stays silent for an equal report.
TEST(AppModelFields, InPlaceEditsAlwaysNotifyAndRunTheEffect) {
    ModelFixture fixture;
    QSignalSpy changed(fixture.model.get(), &AppModel::reportChanged);
    fixture.model->editReport([](Report&) {});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fixture.model->revision(), 1);
    EXPECT_TRUE(fixture.model->savePending());
}

TEST(AppModelFields, NewModelDefaults) {
    ModelFixture fixture;
    const AppModel& model = *fixture.model;
    EXPECT_EQ(model.revision(), 0);
    ASSERT_EQ(model.report().sections.size(), 1u);
    EXPECT_EQ(model.report().sections[0].name, "Photos");
    EXPECT_TRUE(model.report().photos.empty());
    EXPECT_EQ(model.mode(), ViewMode::photo);
    // These are tested for being set, not for their value: a progress of 0.0 would fail here too.
    EXPECT_FALSE(model.focusID() || model.error() || model.notice() || model.exportProgress() ||
                 model.exportedURL() || model.lookupStatus() || model.removeConfirm() || model.logo());
    EXPECT_EQ(model.importing(), 0);
}

// The layout is made once per revision, and again after any report, company or logo change.
TEST(AppModelFields, LayoutIsCachedByRevision) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(3));
    // The address is compared, not the value: a second call has to hand out the same object.
    const ReportLayout* first = &model.layout();
    EXPECT_EQ(first, &model.layout());
    EXPECT_EQ(model.layout().photoCount, 3);
    // Dropping one photo moves the revision, so the next layout() has to count 2 instead of 3.
    model.editReport([](Report& r) { r.photos.pop_back(); });
    EXPECT_EQ(model.layout().photoCount, 2);
}

// A caption or a note keeps the layout; a change of what it is made of lays it out again.
// The content handed to drawing shares the report of one revision and the layout, and a
// later edit never reaches a content handed out before.
TEST(AppModelFields, TheLayoutIsKeptWhileWhatItIsMadeOfStays) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(3));
    const std::int64_t generation = model.layoutGeneration();
    const ReportContent before = model.content();
    // Compares the pointers: with no edit in between, two contents share one report.
    EXPECT_EQ(model.content().report, before.report);
    const std::string caption = before.report->photo(testID(2))->caption;
    // Makes sure that the caption written below is a real change; otherwise the later checks would
    // prove nothing.
    ASSERT_NE(caption, "Tub");

    model.setCaption(testID(2), "Tub");
    EXPECT_EQ(model.editedPhoto(), testID(2));
    model.setNote(testID(1), "Under the sink");
    EXPECT_EQ(model.editedPhoto(), testID(1));
    EXPECT_EQ(model.layoutGeneration(), generation);
    const ReportContent after = model.content();
    // The layout is still the same shared object, while the report is a new one that carries the
    // edit.
    EXPECT_EQ(after.layout, before.layout);
    EXPECT_NE(after.report, before.report);
    EXPECT_EQ(after.report->photo(testID(2))->caption, "Tub");
    // The content taken earlier keeps the old caption, so a drawing under way is not disturbed by
    // typing.
    EXPECT_EQ(before.report->photo(testID(2))->caption, caption);

    const std::size_t pages = model.layout().pages.size();
    model.editReport([](Report& r) { r.settings.perPage = PerPage::one; });
    // A general edit names no single photo, so the photo noted by setNote() has to be forgotten.
    EXPECT_FALSE(model.editedPhoto());
    EXPECT_EQ(model.layoutGeneration(), generation + 1);
    EXPECT_GT(model.layout().pages.size(), pages);
    // A photo moved to another section changes the layout too.
    const Uuid section = model.addSection("Attic");
    // Read after the section was added, so that the step of one counts the move alone.
    const std::int64_t moved = model.layoutGeneration();
    model.update(testID(3), [&](ReportPhoto& photo) { photo.sectionID = section; });
    EXPECT_EQ(model.layoutGeneration(), moved + 1);
    // The kept layout has to equal one computed from scratch, which catches a stale one.
    EXPECT_EQ(model.layout(), Paginator::layout(model.report()));
}

// A page drawn from a content holding only its photos looks exactly as drawn from the
// whole report: cover, index and photo pages, a pair among them.
TEST(AppModelFields, APagesOwnContentDrawsItAsTheWholeReportDoes) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    // Fourteen photos with a cover and an index give the loop below every kind of page the test is
    // about.
    Report report = reportWithPhotos(14);
    report.settings.includeCover = true;
    report.settings.includeIndex = true;
    report.pair(testID(3), testID(4));
    for (ReportPhoto& photo : report.photos) photo.caption = "Caption of " + photo.originalName;
    model.setReport(report);
    const ReportContent whole = model.content();
    // Keeps the loop from passing on too few pages.
    ASSERT_GE(whole.layout->pages.size(), 5u);
    for (const ReportPage& page : whole.layout->pages) {
        const ReportContent own = model.content({&page});
        // The index lists every photo; every other page holds a few.
        if (page.kind != ReportPage::Kind::index) {
            // Allows two photos for each slot, as a pair may share one, and one more besides: at
            // most 9 for a page of four slots, and at most 1 for a page without slots.
            EXPECT_LE(own.report->photos.size(), 2 * page.slots.size() + 1) << page.number;
        }
        const std::optional<Bitmap> expected = ReportRenderer::thumbnail(page, whole, 240);
        const std::optional<Bitmap> drawn = ReportRenderer::thumbnail(page, own, 240);
        ASSERT_TRUE(expected && drawn);
        // Has to hold before the pixels are compared, because the length compared is taken from
        // the page drawn with its own content.
        ASSERT_EQ(drawn->height, expected->height);
        EXPECT_EQ(std::memcmp(drawn->pixels.get(), expected->pixels.get(), static_cast<std::size_t>(drawn->stride * drawn->height)), 0)
            << page.number;
    }
}

// A reader told of a report change already sees the new layout.
TEST(AppModelFields, ReadersOfAChangeSeeTheNewLayout) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(3));
    // Fills the cache with the layout of three photos, so that there is an outdated one to be
    // caught handing out.
    model.layout();
    // Would stay at -1 if the signal never came.
    std::int64_t seen = -1;
    // The model and this handler share a thread, so the handler runs inside editReport(), before
    // that call returns.
    QObject::connect(&model, &AppModel::reportChanged, [&] { seen = model.layout().photoCount; });
    model.editReport([](Report& r) { r.photos.pop_back(); });
    EXPECT_EQ(seen, 2);
}

TEST(AppModelFields, FocusedPhotoFollowsTheReport) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(2));
    model.setFocusID(testID(2));
    ASSERT_TRUE(model.focusedPhoto());
    EXPECT_EQ(model.focusedPhoto()->id, testID(2));
    // The focused photo is the last one, so this removes it; focusedPhoto() then has to answer
    // none instead of a photo that is gone.
    model.editReport([](Report& r) { r.photos.pop_back(); });
    EXPECT_FALSE(model.focusedPhoto());
}

TEST(AppModelFields, StampUsesThePairNumberTheOverrideAndTheSection) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    Report report = reportWithPhotos(3);
    report.settings.captionTemplate = "{number} {section}";
    report.pair(testID(2), testID(3));
    // An empty override is still an override: the photo gets an empty stamp, not the one from the
    // template.
    report.photos[0].stampOverride = "";
    model.setReport(report);
    // Photos 2 and 3 are a pair and share the number 2, so their stamps are the same.
    EXPECT_EQ(model.stamp(*model.report().photo(testID(3))), model.stamp(*model.report().photo(testID(2))));
    EXPECT_EQ(model.stamp(*model.report().photo(testID(2))), "2 Photos");
    EXPECT_EQ(model.stamp(*model.report().photo(testID(1))), "");
    ReportPhoto lost = *model.report().photo(testID(2));
    // Only this copy is changed, not the report. With no section of that identifier the template
    // "{number} {section}" yields "2", without the space that would be left at its end.
    lost.sectionID = testID(999);
    EXPECT_EQ(model.stamp(lost), "2");
}

TEST(AppModelFields, ContentShowsTheThumbnailsOfItsMoment) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    model.setReport(reportWithPhotos(1));
    // Taken before the thumbnail arrives, so it has to go on showing none.
    ReportContent before = model.content();
    model.applyThumbs({{testID(1), StoredImage::make(*Bitmap::make(4, 3))}});
    EXPECT_FALSE(before.image(testID(1)));
    std::optional<PageImage> image = model.content().image(testID(1));
    ASSERT_TRUE(image);
    // The stored pixels are handed out, not copied.
    EXPECT_EQ(image->pixels(), model.thumb(testID(1))->page->pixels());
}

TEST(AppModelFields, CanPair) {
    ModelFixture fixture;
    AppModel& model = *fixture.model;
    Report report = reportWithPhotos(4);
    report.pair(testID(3), testID(4));
    model.setReport(report);
    // With neither a focus nor a selection there is nothing to pair.
    EXPECT_FALSE(model.canPair());
    model.setFocusID(testID(1));
    EXPECT_TRUE(model.canPair());
    model.setFocusID(testID(3));
    EXPECT_FALSE(model.canPair());  // already paired
    // The focus is still on photo 3, which alone gave false just above, so the selection of two
    // decides here. That photo 4 already belongs to a pair does not prevent it.
    model.setSelection({testID(1), testID(4)});
    EXPECT_TRUE(model.canPair());
    Report unpaired = reportWithPhotos(2);
    model.setReport(unpaired);
    // Cleared so that the focus decides again; photo 2 has no photo after it to be paired with.
    model.setSelection({});
    model.setFocusID(testID(2));
    EXPECT_FALSE(model.canPair());  // the last photo
}

}  // namespace
}  // namespace lumograph::app::testing
