#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "app_model.h"

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace lumograph::app {

// The sheet from which the report is written as a PDF, or its original photos as a ZIP,
// after choosing the image quality of the PDF. It keeps nothing of its own: it shows the
// model's report, layout, export progress and last exported file, writes the report's
// image quality, and calls the model's exports, which bring their own save panels and
// run in the background. Neither export closes the sheet. A running export's progress bar
// reads "Exporting…", then "Finishing…" while its file is completed and flushed to the
// disk. While one runs, "Cancel" (and Escape, or closing the window) stops it, and the
// sheet closes once it has ended, its button reading "Cancelling…" until then: a file being
// finished may still have been moved into place, and then the sheet stays and shows it
// saved. Once an export has ended the button reads "Done" and only closes.
//
// Threads: main thread only.
class ExportSheet : public QDialog {
    Q_OBJECT

public:
    explicit ExportSheet(AppModel& model, QWidget* parent = nullptr);

    // "under 1 MB", "about 3.4 MB" (below 10 MB), "about 13 MB", in decimal megabytes.
    static QString sizeText(std::int64_t bytes);
    // "12 pages, A4 landscape, 40 photos." (the nouns stay plural).
    static QString summary(const ReportLayout& layout, const Report& report);

    // Closes the sheet; a running export is stopped first, and the sheet closes when it
    // has ended without a file.
    void reject() override;

private:
    // The summary and the size of each quality, from the report.
    void followReport();
    // The progress, the buttons and what was saved, from the running export.
    void followExport();

    AppModel& model_;
    QLabel* summary_ = nullptr;
    QButtonGroup* qualities_ = nullptr;
    std::vector<QRadioButton*> qualityRows_;
    QWidget* progressRow_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* exportZip_ = nullptr;
    QPushButton* showInFolder_ = nullptr;
    QLabel* saved_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QPushButton* exportPdf_ = nullptr;
    // Cancel was chosen while an export ran: the sheet waits for its end.
    bool cancelling_ = false;
};

}  // namespace lumograph::app
