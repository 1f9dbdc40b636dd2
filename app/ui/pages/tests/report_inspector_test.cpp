/*
 * Drives a real inspector over a fixture's model and checks both directions of their binding: what
 * is typed, clicked or picked must reach the model, and an edit made straight on the model must
 * come back into the widgets. The model's revision serves as a change counter, showing how many
 * edits an action made or that it made none. Every test declares the fixture before the inspector,
 * which refers to its model, so the inspector is destroyed first. Tests that check visibility show
 * the inspector beforehand, because a child of an unshown window never counts as visible.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "model_fixture.h"
#include "qt/wheel_test_support.h"
#include "report_inspector.h"
#include "support/photo_fixtures.h"

namespace lumograph::app::testing {
namespace {

// Each text field writes its field on every keystroke and follows changes made elsewhere.
TEST(ReportInspector, TextFieldsWriteAndFollow) {
    // Reading and writing are functions, not member pointers, because the company name lives in
    // the company profile and goes through editCompany, while the other values are report
    // settings.
    struct Row {
        const char* name;
        std::function<std::string(const AppModel&)> read;
        std::function<void(AppModel&, std::string)> writeElsewhere;
    };
    const std::vector<Row> rows = {
        {"title", [](const AppModel& m) { return m.report().settings.title; },
         [](AppModel& m, std::string v) { m.editReport([&](Report& r) { r.settings.title = v; }); }},
        {"client", [](const AppModel& m) { return m.report().settings.client; },
         [](AppModel& m, std::string v) { m.editReport([&](Report& r) { r.settings.client = v; }); }},
        {"site", [](const AppModel& m) { return m.report().settings.siteAddress; },
         [](AppModel& m, std::string v) { m.editReport([&](Report& r) { r.settings.siteAddress = v; }); }},
        {"preparedBy", [](const AppModel& m) { return m.report().settings.preparedBy; },
         [](AppModel& m, std::string v) { m.editReport([&](Report& r) { r.settings.preparedBy = v; }); }},
        {"companyName", [](const AppModel& m) { return m.company().name; },
         [](AppModel& m, std::string v) { m.editCompany([&](CompanyProfile& c) { c.name = v; }); }},
        {"captionTemplate", [](const AppModel& m) { return m.report().settings.captionTemplate; },
         [](AppModel& m, std::string v) { m.editReport([&](Report& r) { r.settings.captionTemplate = v; }); }},
        {"footerText", [](const AppModel& m) { return m.report().settings.footerText; },
         [](AppModel& m, std::string v) { m.editReport([&](Report& r) { r.settings.footerText = v; }); }},
    };
    ModelFixture fixture;
    ReportInspector inspector(*fixture.model);
    inspector.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QLineEdit* field = child<QLineEdit>(inspector, row.name);
        field->setFocus();
        // With the old text selected, the first key replaces it, so the value ends as exactly "Ab"
        // whatever the field held before.
        field->selectAll();
        // Taken after focusing and selecting, so that only the two keystrokes can account for the
        // difference of 2.
        const std::int64_t revision = fixture.model->revision();
        QTest::keyClicks(field, "Ab");
        EXPECT_EQ(row.read(*fixture.model), "Ab");
        EXPECT_EQ(fixture.model->revision(), revision + 2);  // one change per keystroke
        // The cursor stands between "A" and "b". Setting the text again would move it to the end,
        // position 2, so finding it still at 1 proves the field was left alone.
        field->setCursorPosition(1);
        row.writeElsewhere(*fixture.model, "Ab");  // an equal value leaves the cursor
        EXPECT_EQ(field->cursorPosition(), 1);
        row.writeElsewhere(*fixture.model, "From a menu");
        EXPECT_EQ(field->text(), QString("From a menu"));
    }
}

TEST(ReportInspector, TogglesAndPickersWriteAndFollow) {
    ModelFixture fixture;
    ReportInspector inspector(*fixture.model);
    // Pointers to members let one loop read, flip and restore each setting under the name of its
    // check box.
    const std::vector<std::pair<const char*, bool ReportSettings::*>> toggles = {
        {"landscape", &ReportSettings::landscape},       {"includeCover", &ReportSettings::includeCover},
        {"coverShowsPhoto", &ReportSettings::coverShowsPhoto}, {"includeIndex", &ReportSettings::includeIndex},
        {"sectionBreaks", &ReportSettings::sectionBreaks}, {"clock24", &ReportSettings::clock24},
        {"numberPhotos", &ReportSettings::numberPhotos}, {"showNotes", &ReportSettings::showNotes},
        {"showHeader", &ReportSettings::showHeader},     {"showFooter", &ReportSettings::showFooter},
    };
    for (const auto& [name, field] : toggles) {
        SCOPED_TRACE(name);
        QCheckBox* box = child<QCheckBox>(inspector, name);
        // The expected value is the opposite of what the model held, so the loop doesn't depend on
        // the defaults. click() also works on boxes that are not on screen, so the inspector need
        // not be shown.
        const bool before = fixture.model->report().settings.*field;
        box->click();
        EXPECT_EQ(fixture.model->report().settings.*field, !before);
        // Restoring the old value tests the way back from model to box, and leaves the settings
        // unchanged for the next row.
        fixture.model->editReport([&](Report& r) { r.settings.*field = before; });
        EXPECT_EQ(box->isChecked(), before);
    }
    child<QPushButton>(inspector, "perPage6")->click();
    EXPECT_EQ(fixture.model->report().settings.perPage, PerPage::six);
    fixture.model->editReport([](Report& r) { r.settings.perPage = PerPage::two; });
    EXPECT_TRUE(child<QPushButton>(inspector, "perPage2")->isChecked());

    QComboBox* paper = child<QComboBox>(inspector, "paper");
    paper->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it by hand.
    Q_EMIT paper->activated(1);
    EXPECT_EQ(fixture.model->report().settings.paper, Paper::a4);
    QComboBox* dates = child<QComboBox>(inspector, "dateStyle");
    EXPECT_EQ(dates->itemText(0), QString("Oct 14, 2026"));
    // The list's current index is not moved here: the signal's argument alone must carry the
    // choice.
    Q_EMIT dates->activated(2);
    EXPECT_EQ(fixture.model->report().settings.dateStyle, DateStyle::iso);
}

// Scrolling the panel with the wheel passes over the drop-down lists and the date field:
// the panel scrolls and the report stays as it was.
TEST(ReportInspector, TheWheelScrollsThePanelOverEveryChoice) {
    ModelFixture fixture;
    ReportInspector inspector(*fixture.model);
    // At this height the panel is taller than its view, so the wheel has something to scroll.
    inspector.resize(330, 300);
    inspector.show();
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    // Read once the window is active, so that nothing done while showing it counts as a change
    // made by the wheel.
    const std::int64_t revision = fixture.model->revision();
    const int tried = lumograph::testing::expectWheelScrollsPanelOverEachControl(
        inspector, [&](QWidget&) { EXPECT_EQ(fixture.model->revision(), revision); });
    // Without this count the test would pass even if no control had been found, since the check
    // above would then never run.
    EXPECT_EQ(tried, 3);  // paper, date style, report date
}

TEST(ReportInspector, ConditionalRowsComeAndGoWithTheirSwitches) {
    ModelFixture fixture;
    ReportInspector inspector(*fixture.model);
    inspector.show();
    QCheckBox* coverPhoto = child<QCheckBox>(inspector, "coverShowsPhoto");
    // The cover is switched off and then on explicitly, so both states are tested whichever is the
    // default.
    fixture.model->editReport([](Report& r) { r.settings.includeCover = false; });
    EXPECT_FALSE(coverPhoto->isVisible());
    fixture.model->editReport([](Report& r) { r.settings.includeCover = true; });
    EXPECT_TRUE(coverPhoto->isVisible());
    // Hiding the row must not clear its value: the text is still in the settings when the footer
    // is turned off.
    fixture.model->editReport([](Report& r) {
        r.settings.footerText = "kept";
        r.settings.showFooter = false;
    });
    EXPECT_FALSE(child<QLineEdit>(inspector, "footerText")->isVisible());
    EXPECT_EQ(fixture.model->report().settings.footerText, "kept");
}

TEST(ReportInspector, TokensAppendWithASpaceAndPresetsReplace) {
    ModelFixture fixture;
    // Starting from an empty template shows that the space is added even with nothing before it:
    // "" becomes " {date}", then " {date} {date}".
    fixture.model->editReport([](Report& r) { r.settings.captionTemplate.clear(); });
    ReportInspector inspector(*fixture.model);
    inspector.insertToken("{date}");
    inspector.insertToken("{date}");
    EXPECT_EQ(fixture.model->report().settings.captionTemplate, " {date} {date}");
    // A preset discards the tokens inserted so far instead of adding to them.
    inspector.applyPreset("{date} {time}");
    EXPECT_EQ(fixture.model->report().settings.captionTemplate, "{date} {time}");
}

TEST(ReportInspector, TheAddressSwitchExplainsAndStartsNothingWhenOff) {
    ModelFixture fixture;
    ReportInspector inspector(*fixture.model);
    QCheckBox* lookup = child<QCheckBox>(inspector, "lookUpAddresses");
    QLabel* text = child<QLabel>(inspector, "lookupExplanation");
    EXPECT_TRUE(text->text().startsWith("Off: "));
    // The switch starts off, as the explanation's "Off: " shows, so this click turns it on and the
    // text must change with it.
    lookup->click();
    EXPECT_TRUE(fixture.model->report().settings.lookUpAddresses);
    EXPECT_TRUE(text->text().contains("the map service"));
    EXPECT_TRUE(text->text().contains("this computer"));
    EXPECT_FALSE(fixture.model->lookupStatus());  // no photo with a position: nothing starts
}

TEST(ReportInspector, TheDateKeepsItsTimeOfDay) {
    ModelFixture fixture;
    // A date field shows no time, so the inspector has to carry 15:30 over from the stored value.
    // The dates matter too: where clocks go forward between March 4 and May 1, adding whole days
    // of 86,400 seconds would give 16:30.
    const QDateTime start(QDate(2026, 3, 4), QTime(15, 30, 0));
    fixture.model->editReport([&](Report& r) {
        r.settings.reportDate = DateTime::fromUnix(static_cast<double>(start.toSecsSinceEpoch()));
    });
    ReportInspector inspector(*fixture.model);
    QDateEdit* date = child<QDateEdit>(inspector, "reportDate");
    EXPECT_EQ(date->date(), QDate(2026, 3, 4));
    date->setDate(QDate(2026, 5, 1));
    // Converted back in local time, the same way the start was made, so date and time can be
    // compared directly.
    const QDateTime stored = QDateTime::fromSecsSinceEpoch(
        static_cast<qint64>(fixture.model->report().settings.reportDate.unixSeconds()));
    EXPECT_EQ(stored.date(), QDate(2026, 5, 1));
    EXPECT_EQ(stored.time(), QTime(15, 30, 0));
}

TEST(ReportInspector, TheLogoRow) {
    ModelFixture fixture;
    ReportInspector inspector(*fixture.model);
    inspector.show();
    QPushButton* choose = child<QPushButton>(inspector, "chooseLogo");
    EXPECT_EQ(choose->text(), QString::fromUtf8("Choose\u2026"));
    EXPECT_FALSE(child<QPushButton>(inspector, "removeLogo")->isVisible());
    const auto file = fixture.scratch / "logo.png";
    ASSERT_TRUE(writePhoto(file, {.width = 200, .height = 100, .suffix = ".png"}));
    // The answer to the file dialog has to be queued before the click that asks for it.
    fixture.desktop->openAnswers.push_back({QString::fromStdString(file.string())});
    choose->click();
    // The logo arrives some time after the click, so the test waits for the button's new text
    // before looking at the picture. Removal is checked without waiting.
    ASSERT_TRUE(waitUntil([&] { return choose->text() == QString::fromUtf8("Change\u2026"); }));
    EXPECT_TRUE(child<QLabel>(inspector, "logoImage")->isVisible());
    child<QPushButton>(inspector, "removeLogo")->click();
    EXPECT_FALSE(fixture.model->logo());
    EXPECT_EQ(choose->text(), QString::fromUtf8("Choose\u2026"));
}

}  // namespace
}  // namespace lumograph::app::testing
