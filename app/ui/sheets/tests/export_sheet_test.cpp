#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "export_sheet.h"
#include "lumograph/export/report_export.h"
#include "model_fixture.h"
#include "support/photo_fixtures.h"
#include "support/sync_faults.h"

namespace lumograph::app::testing {
namespace {

// Holds the first sync that arrives at it until the test opens it, so that the test can
// act while an export finishes its file. Shared with the syncing thread, which may still
// be inside hold() when the test ends.
class SyncGate {
public:
    void hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (reached_) return;
        reached_ = true;
        opened_.wait(lock, [this] { return open_; });
    }
    bool reached() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return reached_;
    }
    void open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool reached_ = false;
    bool open_ = false;
};

TEST(ExportSheet, SizeTextAtItsThresholds) {
    const std::vector<std::pair<std::int64_t, QString>> rows = {
        {0, "under 1 MB"},
        {999'999, "under 1 MB"},
        {1'000'000, "about 1.0 MB"},
        {3'420'000, "about 3.4 MB"},
        {9'949'999, "about 9.9 MB"},
        {9'990'000, "about 10.0 MB"},  // below 10, and one decimal rounds it up
        {9'999'999, "about 10.0 MB"},
        {10'000'000, "about 10 MB"},
        {10'499'999, "about 10 MB"},
        {12'500'000, "about 13 MB"},  // halves round away from zero
        {1'234'500'000, "about 1235 MB"},
    };
    for (const auto& [bytes, text] : rows) EXPECT_EQ(ExportSheet::sizeText(bytes), text) << bytes;
}

TEST(ExportSheet, SummaryKeepsPluralNounsAndNamesThePaper) {
    struct Row {
        int photos;
        Paper paper;
        bool landscape;
        QString expected;
    };
    const std::vector<Row> rows = {
        {1, Paper::a4, false, "1 pages, A4, 1 photos."},
        {3, Paper::letter, true, "3 pages, US Letter landscape, 3 photos."},
        {2, Paper::a4, true, "2 pages, A4 landscape, 2 photos."},
    };
    for (const Row& row : rows) {
        ModelFixture fixture(false);
        Report report = reportWithPhotos(row.photos);
        report.settings.includeCover = false;
        report.settings.includeIndex = false;
        report.settings.perPage = PerPage::one;
        report.settings.paper = row.paper;
        report.settings.landscape = row.landscape;
        fixture.model->setReport(report);
        ExportSheet sheet(*fixture.model);
        EXPECT_EQ(child<QLabel>(sheet, "summary")->text(), row.expected);
    }
}

// Every row shows the core's estimate for its own quality, and follows report changes.
TEST(ExportSheet, QualityRowsShowTheEstimateOfEachQuality) {
    ModelFixture fixture(false);
    fixture.model->setReport(reportWithPhotos(6));
    ExportSheet sheet(*fixture.model);
    const auto check = [&] {
        for (ImageQuality quality : allCases<ImageQuality>()) {
            const QString name = QString::fromUtf8(rawValue(quality).data());
            const std::int64_t bytes =
                ReportExport::estimatedBytes(fixture.model->layout(), fixture.model->report(), quality);
            EXPECT_EQ(child<QRadioButton>(sheet, "quality-" + name)->text(),
                      QString::fromUtf8(label(quality).data()) + " \u00B7 " + ExportSheet::sizeText(bytes));
            EXPECT_EQ(child<QLabel>(sheet, "detail-" + name)->text(), QString::fromUtf8(detail(quality).data()));
        }
    };
    check();
    EXPECT_TRUE(child<QRadioButton>(sheet, "quality-standard")->isChecked());
    fixture.model->editReport([](Report& r) {
        r.settings.perPage = PerPage::one;
        r.settings.quality = ImageQuality::full;
    });
    check();
    EXPECT_TRUE(child<QRadioButton>(sheet, "quality-full")->isChecked());
}

// A chosen quality is an ordinary report change: saved even when the sheet is cancelled.
TEST(ExportSheet, ChoosingAQualityWritesTheReport) {
    ModelFixture fixture;
    fixture.model->setReport(reportWithPhotos(2));
    ExportSheet sheet(*fixture.model);
    sheet.open();
    QSignalSpy rejected(&sheet, &QDialog::rejected);
    child<QRadioButton>(sheet, "quality-high")->click();
    EXPECT_EQ(fixture.model->report().settings.quality, ImageQuality::high);
    child<QPushButton>(sheet, "dismiss")->click();
    EXPECT_EQ(rejected.count(), 1);
    ASSERT_TRUE(waitUntil([&] {
        const auto stored = fixture.storedReport();
        return stored && stored->settings.quality == ImageQuality::high;
    }));
}

// While an export runs both export buttons are disabled, so Return starts nothing.
TEST(ExportSheet, ExportButtonsAreDisabledWhileAnExportRuns) {
    ModelFixture fixture(false);
    fixture.model->setReport(reportWithPhotos(2));
    ExportSheet sheet(*fixture.model);
    sheet.open();
    auto* progress = child<QProgressBar>(sheet, "progress");
    EXPECT_FALSE(progress->isVisibleTo(&sheet));
    fixture.model->setExportProgress(0.25);
    EXPECT_FALSE(child<QPushButton>(sheet, "exportPdf")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(sheet, "exportZip")->isEnabled());
    EXPECT_TRUE(progress->isVisibleTo(&sheet));
    EXPECT_EQ(progress->value(), 250);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(fixture.desktop->savePanels.empty());
    EXPECT_TRUE(sheet.isVisible());
    fixture.model->setExportProgress(std::nullopt);
    EXPECT_TRUE(child<QPushButton>(sheet, "exportPdf")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(sheet, "exportZip")->isEnabled());
    EXPECT_FALSE(progress->isVisibleTo(&sheet));
}

// The progress reads "Exporting…" while the export writes, and "Finishing…" while its file
// is completed and flushed, for the eye and for the screen reader.
TEST(ExportSheet, TheProgressSaysWhenTheFileIsFinishing) {
    ModelFixture fixture(false);
    fixture.model->setReport(reportWithPhotos(2));
    ExportSheet sheet(*fixture.model);
    sheet.open();
    auto* text = child<QLabel>(sheet, "progressText");
    auto* progress = child<QProgressBar>(sheet, "progress");
    fixture.model->setExportProgress(0.5);
    EXPECT_TRUE(text->isVisibleTo(&sheet));
    EXPECT_EQ(text->text(), QString("Exporting\u2026"));
    fixture.model->setExportProgress(0.98);
    fixture.model->setExportFinishing(true);
    EXPECT_EQ(text->text(), QString("Finishing\u2026"));
    EXPECT_EQ(progress->accessibleName(), QString("Finishing\u2026"));
    EXPECT_EQ(progress->value(), 980);
    fixture.model->setExportProgress(std::nullopt);
    fixture.model->setExportFinishing(false);
    EXPECT_FALSE(text->isVisibleTo(&sheet));
    fixture.model->setExportProgress(0.0);
    EXPECT_EQ(text->text(), QString("Exporting\u2026"));
    EXPECT_EQ(progress->accessibleName(), QString("Exporting\u2026"));
}

// Return exports a PDF; a success shows "Show in Folder", "Saved." and "Done"; a later
// cancelled panel leaves them; a ZIP export's success reveals the ZIP.
TEST(ExportSheet, ExportsAndShowsTheWrittenFile) {
    ModelFixture fixture;
    fillReport(fixture, 2);
    ExportSheet sheet(*fixture.model);
    sheet.open();
    auto* show = child<QPushButton>(sheet, "showInFolder");
    auto* saved = child<QLabel>(sheet, "saved");
    auto* dismiss = child<QPushButton>(sheet, "dismiss");
    EXPECT_FALSE(show->isVisibleTo(&sheet));
    EXPECT_EQ(dismiss->text(), QString("Cancel"));

    QTest::keyClick(&sheet, Qt::Key_Return);  // the panel is cancelled
    ASSERT_EQ(fixture.desktop->savePanels.size(), 1u);
    EXPECT_FALSE(fixture.model->exporting());
    EXPECT_EQ(dismiss->text(), QString("Cancel"));

    const QString pdf = QString::fromStdString((fixture.scratch.path() / "report.pdf").string());
    fixture.desktop->saveAnswers.push_back(pdf);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(child<QPushButton>(sheet, "exportPdf")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    EXPECT_TRUE(show->isVisibleTo(&sheet));
    EXPECT_TRUE(saved->isVisibleTo(&sheet));
    EXPECT_EQ(dismiss->text(), QString("Done"));
    EXPECT_TRUE(sheet.isVisible());  // exporting does not close the sheet
    show->click();
    EXPECT_EQ(fixture.desktop->revealed, QStringList{pdf});

    child<QPushButton>(sheet, "exportZip")->click();  // cancelled
    EXPECT_EQ(fixture.desktop->savePanels.size(), 3u);
    EXPECT_TRUE(show->isVisibleTo(&sheet));
    EXPECT_EQ(dismiss->text(), QString("Done"));

    const QString zip = QString::fromStdString((fixture.scratch.path() / "originals.zip").string());
    fixture.desktop->saveAnswers.push_back(zip);
    child<QPushButton>(sheet, "exportZip")->click();
    EXPECT_FALSE(show->isVisibleTo(&sheet));  // a confirmed panel clears the last file
    EXPECT_EQ(dismiss->text(), QString("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
    show->click();
    EXPECT_EQ(fixture.desktop->revealed, (QStringList{pdf, zip}));
}

// Return on a quality row exports a PDF (the row stays as chosen); the sheet stays open.
TEST(ExportSheet, ReturnOnAQualityRowExportsAPdf) {
    ModelFixture fixture(false);
    fixture.model->setReport(reportWithPhotos(1));
    ExportSheet sheet(*fixture.model);
    sheet.open();
    QTest::keyClick(child<QRadioButton>(sheet, "quality-standard"), Qt::Key_Return);
    ASSERT_EQ(fixture.desktop->savePanels.size(), 1u);
    EXPECT_EQ(fixture.desktop->savePanels[0].defaultSuffix, QString("pdf"));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(fixture.model->report().settings.quality, ImageQuality::standard);
}

// After a PDF that left photos out the sheet's status says so, as the alert did; the next
// whole export says "Saved." again.
TEST(ExportSheet, ThePartialPdfsStatusSaysSo) {
    ModelFixture fixture;
    fillReport(fixture, 2);
    const auto copy = fixture.originals() / fixture.model->report().photos[0].file;
    const std::string bytes = readText(copy);
    std::filesystem::remove(copy);
    ExportSheet sheet(*fixture.model);
    sheet.open();
    auto* saved = child<QLabel>(sheet, "saved");
    const QString pdf = QString::fromStdString((fixture.scratch.path() / "report.pdf").string());
    for (const bool partial : {true, false}) {
        SCOPED_TRACE(partial);
        if (!partial) writeFile(copy, bytes);
        fixture.desktop->saveAnswers.push_back(pdf);
        child<QPushButton>(sheet, "exportPdf")->click();
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
        fixture.model->setError(std::nullopt);  // the alert was dismissed
        EXPECT_TRUE(saved->isVisibleTo(&sheet));
        EXPECT_EQ(saved->text(), partial ? QString("PDF saved without some photos.") : QString("Saved."));
    }
}

// "Cancel" while an export runs stops it, and the sheet closes once it has ended: nothing
// is written and nothing announced. Once an export has ended the button reads "Done" and
// only closes.
TEST(ExportSheet, CancelStopsARunningExport) {
    ModelFixture fixture;
    fillReport(fixture, 40);
    const auto pdf = fixture.scratch.path() / "report.pdf";
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        ExportSheet sheet(*fixture.model);
        sheet.open();
        fixture.desktop->saveAnswers.push_back(QString::fromStdString(pdf.string()));
        child<QPushButton>(sheet, "exportPdf")->click();
        ASSERT_TRUE(fixture.model->exporting());
        if (!running) {
            ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
        }
        auto* dismiss = child<QPushButton>(sheet, "dismiss");
        EXPECT_EQ(dismiss->text(), running ? QString("Cancel") : QString("Done"));
        dismiss->click();
        if (!running) {
            EXPECT_FALSE(sheet.isVisible());
        }
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 20000));
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(std::filesystem::exists(pdf), !running);
        EXPECT_EQ(fixture.desktop->announcements, running ? QStringList{} : QStringList{"PDF saved"});
    }
}

// Cancel while an export finishes its file (its final flush held here) keeps the sheet
// open, reading "Cancelling…", until the export has ended, whether it came from the button,
// Escape or the window's close. Stopped before the move, the earlier file stays byte for
// byte, no partial file is left and the sheet closes; when the move came first, the file is
// saved and announced, and the sheet stays to show it.
TEST(ExportSheet, CancelWhileFinishingWaitsForTheEnd) {
    ModelFixture fixture;
    fillReport(fixture, 2);
    const auto pdf = fixture.scratch.path() / "report.pdf";
    const auto folder = std::filesystem::canonical(fixture.scratch.path());
    enum class How { button, escape, close };
    struct Row {
        const char* what;
        How how;
        bool afterMove;
    };
    const Row rows[] = {
        {"the button", How::button, false},
        {"Escape", How::escape, false},
        {"the window's close", How::close, false},
        {"the button, once the file was moved", How::button, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeFile(pdf, "earlier");
        fixture.desktop->announcements.clear();
        ExportSheet sheet(*fixture.model);
        sheet.open();
        auto* dismiss = child<QPushButton>(sheet, "dismiss");
        auto gate = std::make_shared<SyncGate>();
        SyncFaults faults;
        faults.beforeSync([gate, folder, afterMove = row.afterMove](const std::filesystem::path& synced) {
            const bool partial = synced.filename().string().starts_with(".report.pdf.");
            if (afterMove ? synced == folder : partial) gate->hold();
        });
        fixture.desktop->saveAnswers.push_back(QString::fromStdString(pdf.string()));
        child<QPushButton>(sheet, "exportPdf")->click();
        ASSERT_TRUE(waitUntil([&] { return gate->reached() && fixture.model->exportFinishing(); }, 60000));
        switch (row.how) {
            case How::button: dismiss->click(); break;
            case How::escape: QTest::keyClick(&sheet, Qt::Key_Escape); break;
            case How::close: sheet.close(); break;
        }
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(dismiss->text(), QString("Cancelling\u2026"));
        EXPECT_FALSE(dismiss->isEnabled());
        QTest::keyClick(&sheet, Qt::Key_Escape);  // changes nothing while the stop is under way
        EXPECT_TRUE(sheet.isVisible());
        gate->open();
        ASSERT_TRUE(waitUntil([&] { return !fixture.model->exporting(); }, 60000));
        EXPECT_EQ(sheet.isVisible(), row.afterMove);
        EXPECT_EQ(readText(pdf) == "earlier", !row.afterMove);
        for (const auto& entry : std::filesystem::directory_iterator(fixture.scratch.path())) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
        }
        EXPECT_EQ(fixture.desktop->announcements, row.afterMove ? QStringList{"PDF saved"} : QStringList{});
        if (row.afterMove) {
            EXPECT_TRUE(child<QLabel>(sheet, "saved")->isVisibleTo(&sheet));
            EXPECT_EQ(dismiss->text(), QString("Done"));
            EXPECT_TRUE(dismiss->isEnabled());
            dismiss->click();
            EXPECT_FALSE(sheet.isVisible());
        }
    }
}

TEST(ExportSheet, EscapeAndTheDismissButtonCloseTheSheet) {
    ModelFixture fixture(false);
    fixture.model->setReport(reportWithPhotos(1));
    for (const bool escape : {true, false}) {
        ExportSheet sheet(*fixture.model);
        sheet.open();
        QSignalSpy rejected(&sheet, &QDialog::rejected);
        if (escape) {
            QTest::keyClick(child<QRadioButton>(sheet, "quality-compact"), Qt::Key_Escape);
        } else {
            child<QPushButton>(sheet, "dismiss")->click();
        }
        EXPECT_EQ(rejected.count(), 1) << escape;
        EXPECT_TRUE(fixture.desktop->savePanels.empty());
    }
}

}  // namespace
}  // namespace lumograph::app::testing
