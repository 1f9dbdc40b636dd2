/*
 * Builds the export dialog once in its constructor and afterwards refreshes it from the model.
 * Clicks go to the model as edits or export calls, and the model's signals come back through two
 * refresh functions, one for the summary and size estimates and one for the progress row and the
 * buttons. Closing goes through reject(), which becomes a cancel request while an export runs; the
 * export refresh then completes the close. The cancelling_ flag links those two steps.
 */
#include "export_sheet.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>

#include <unordered_set>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <cmath>

#include "lumograph/export/report_export.h"
#include "lumograph/model/image_quality.h"
#include "lumograph/model/paper.h"
#include "sheet_style.h"

namespace lumograph::app {

namespace {

constexpr int sheetWidth = 520;

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

QString rowText(ImageQuality quality, std::int64_t bytes) {
    return text(label(quality)) + QStringLiteral(" \u00B7 ") + ExportSheet::sizeText(bytes);
}

}  // namespace

QString ExportSheet::sizeText(std::int64_t bytes) {
    const double megabytes = static_cast<double>(bytes) / 1'000'000.0;
    // 999,999 bytes give 0.999999 and stop here, as does zero; 1,000,000 bytes go on and read
    // "about 1.0 MB".
    if (megabytes < 1.0) return QStringLiteral("under 1 MB");
    if (megabytes < 10.0) {
        // One decimal place as printf would round it, in the C locale.
        std::array<char, 32> digits{};
        // The value is below 10 here, so a few of the 32 characters are enough and the error code
        // needs no check. to_chars writes no terminating null, so the length must come from
        // result.ptr.
        const auto result =
            std::to_chars(digits.data(), digits.data() + digits.size(), megabytes, std::chars_format::fixed, 1);
        return QStringLiteral("about ") +
               QString::fromLatin1(digits.data(), static_cast<qsizetype>(result.ptr - digits.data())) +
               QStringLiteral(" MB");
    }
    // Rounds to whole megabytes: 12,600,000 bytes give 12.6 and read "about 13 MB".
    return QStringLiteral("about ") + QString::number(std::llround(megabytes)) + QStringLiteral(" MB");
}

// The page count comes from the layout and the photo count from the report, so both must belong to
// the same state of the report or the line contradicts itself.
QString ExportSheet::summary(const ReportLayout& layout, const Report& report) {
    QString line = QString::number(static_cast<qlonglong>(layout.pages.size())) + QStringLiteral(" pages, ");
    line += text(label(report.settings.paper));
    if (report.settings.landscape) line += QStringLiteral(" landscape");
    line += QStringLiteral(", ") + QString::number(static_cast<qlonglong>(report.photos.size())) +
            QStringLiteral(" photos.");
    return line;
}

// The widgets start without their changing texts and states. The two follow calls at the end fill
// them in, so every member they touch must exist by then.
ExportSheet::ExportSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("exportSheet");
    setWindowTitle(QStringLiteral("Export the Report"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    column->addWidget(sheet_style::label(QStringLiteral("Export the Report"), sheet_style::title(font())));
    summary_ = sheet_style::label({}, font(), true, true);
    summary_->setObjectName("summary");
    column->addWidget(summary_);
    column->addWidget(sheet_style::label(QStringLiteral("Image quality"), sheet_style::headline(font())));

    // One radio row per quality: its label and size estimate, and its detail below.
    auto* rows = new QWidget;
    rows->setAccessibleName(QStringLiteral("Image quality"));
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(8);
    qualities_ = new QButtonGroup(this);
    // Width of the radio indicator plus its gap to the text, so that the detail line starts under
    // the button's label: 16 and 4 pixels would give 20.
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    for (ImageQuality quality : allCases<ImageQuality>()) {
        auto* row = new QVBoxLayout;
        row->setSpacing(1);
        auto* button = new QRadioButton;
        button->setObjectName(QStringLiteral("quality-") + text(rawValue(quality)));
        // The size is read before the push, so the ids run 0, 1, 2 and so on, and match both
        // qualityRows_ and allCases. The click handler and followReport() rely on that shared
        // index.
        qualities_->addButton(button, static_cast<int>(qualityRows_.size()));
        qualityRows_.push_back(button);
        row->addWidget(button);
        QLabel* detailLabel = sheet_style::label(text(detail(quality)), sheet_style::caption(font()), true, true);
        detailLabel->setObjectName(QStringLiteral("detail-") + text(rawValue(quality)));
        detailLabel->setContentsMargins(indent, 0, 0, 0);
        detailLabel->setBuddy(button);
        row->addWidget(detailLabel);
        rowsLayout->addLayout(row);
    }
    column->addWidget(rows);
    // idClicked answers to clicks and not to setChecked(), so the refresh in followReport() does
    // not come back here as an edit.
    connect(qualities_, &QButtonGroup::idClicked, this, [this](int id) {
        const ImageQuality quality = allCases<ImageQuality>()[static_cast<std::size_t>(id)];
        // Clicking the row already chosen must not count as a change of the report.
        if (quality == model_.report().settings.quality) return;
        model_.editReport([&](Report& r) { r.settings.quality = quality; });
    });

    // The progress of a running export.
    progressRow_ = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(4);
    progressText_ = sheet_style::label(QStringLiteral("Exporting\u2026"), font());
    progressText_->setObjectName("progressText");
    progressLayout->addWidget(progressText_);
    progress_ = new QProgressBar;
    progress_->setObjectName("progress");
    progress_->setAccessibleName(QStringLiteral("Exporting\u2026"));
    // Thousandths let the bar move in steps of a tenth of a percent; followExport() scales the
    // fraction to match.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progressLayout->addWidget(progress_);
    column->addWidget(progressRow_);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // The originals.
    auto* originals = new QHBoxLayout;
    originals->setSpacing(12);
    auto* originalsText = new QVBoxLayout;
    originalsText->setSpacing(2);
    originalsText->addWidget(sheet_style::label(QStringLiteral("Originals as a ZIP"), sheet_style::headline(font())));
    originalsText->addWidget(sheet_style::label(
        QStringLiteral("Every photo as it came off the camera, in a folder per section, renamed in report order "
                       "(\u201CKitchen 003.heic\u201D)."),
        sheet_style::callout(font()), true, true));
    originals->addLayout(originalsText, 1);
    exportZip_ = new QPushButton(QStringLiteral("Export ZIP\u2026"));
    exportZip_->setObjectName("exportZip");
    originals->addWidget(exportZip_, 0, Qt::AlignTop);
    column->addLayout(originals);
    connect(exportZip_, &QPushButton::clicked, this, [this] { model_.exportOriginals(); });

    // The buttons.
    auto* buttons = new QHBoxLayout;
    showInFolder_ = new QPushButton(QStringLiteral("Show in Folder"));
    showInFolder_->setObjectName("showInFolder");
    buttons->addWidget(showInFolder_);
    saved_ = sheet_style::label(QStringLiteral("Saved."), font(), true, true);
    saved_->setObjectName("saved");
    buttons->addWidget(saved_, 1);
    buttons->addStretch(0);
    // Has no text yet: followExport() names it "Cancel", "Cancelling…" or "Done".
    dismiss_ = new QPushButton;
    dismiss_->setObjectName("dismiss");
    buttons->addWidget(dismiss_);
    exportPdf_ = new QPushButton(QStringLiteral("Export PDF\u2026"));
    exportPdf_->setObjectName("exportPdf");
    exportPdf_->setDefault(true);
    buttons->addWidget(exportPdf_);
    column->addLayout(buttons);
    connect(showInFolder_, &QPushButton::clicked, this, [this] { model_.revealExported(); });
    // reject() is virtual, so this pointer to the base function still runs the override below, and
    // the button takes the same path as Escape.
    connect(dismiss_, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportPdf_, &QPushButton::clicked, this, [this] { model_.exportPDF(); });

    // The layout is laid out again for the new revision, which the model counts after it
    // has announced the report change: follow the revision, not the report. The estimates
    // stay as they are while an export runs; only its progress moves.
    connect(&model_, &AppModel::revisionChanged, this, [this] {
        // followReport() does not resize the sheet. followExport() ends by fitting it to its
        // width, so it runs second, when the new texts are in place.
        followReport();
        followExport();
    });
    connect(&model_, &AppModel::unreadableChanged, this, [this] { followReport(); });
    // The braced list works because the three signals have the same type; one with other
    // parameters would need its own connect.
    for (auto signal :
         {&AppModel::exportProgressChanged, &AppModel::exportFinishingChanged, &AppModel::exportedURLChanged}) {
        connect(&model_, signal, this, [this] { followExport(); });
    }
    followReport();
    followExport();
    // Puts the keyboard on the chosen quality, which followReport() has just checked. The pointer
    // is null if no row matched the report's quality.
    if (QAbstractButton* chosen = qualities_->checkedButton()) chosen->setFocus();
}

void ExportSheet::reject() {
    if (!model_.exportProgress()) {
        QDialog::reject();
        return;
    }
    // Escape and the window's close come back here while the stop is under way.
    if (cancelling_) return;
    // Set before the cancel call, so that if the model announces the end from inside that call,
    // followExport() already knows the sheet is to close.
    cancelling_ = true;
    model_.cancelExport();
    // Shows "Cancelling…" and disables the button at once, without waiting for the model's next
    // signal.
    followExport();
}

void ExportSheet::followReport() {
    const Report& report = model_.report();
    const ReportLayout& layout = model_.layout();
    summary_->setText(summary(layout, report));
    // Photos known not to draw add nothing to the file.
    std::unordered_set<Uuid> notDrawn;
    for (const auto& [id, reason] : model_.unreadable()) notDrawn.insert(id);
    const auto& cases = allCases<ImageQuality>();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each row gets the estimate for its own quality, not the chosen one, so the sizes can be
        // compared before choosing.
        qualityRows_[i]->setText(rowText(cases[i], ReportExport::estimatedBytes(layout, report, cases[i], notDrawn)));
        if (cases[i] == report.settings.quality) {
            // Keeps the group silent while the model's choice is shown, so a refresh is not
            // reported as a user's choice. The group is exclusive, so checking this row clears the
            // earlier one and the others need no call.
            const QSignalBlocker blocker(qualities_);
            qualityRows_[i]->setChecked(true);
        }
    }
}

void ExportSheet::followExport() {
    const std::optional<double>& progress = model_.exportProgress();
    // A cancelled export has ended once the progress is empty. The flag is cleared first, so a
    // sheet that stays open gets its normal buttons back below.
    if (cancelling_ && !progress) {
        cancelling_ = false;
        // Stopped in time: nothing is left to show. Otherwise the move came first, and the
        // sheet shows the saved file like any other.
        if (!model_.exportedURL()) {
            QDialog::reject();
            return;
        }
    }
    progressRow_->setVisible(progress.has_value());
    // A fraction of 0.4567 becomes 457, and anything above 1 stops at 1000. Without an export the
    // hidden bar keeps its last value.
    if (progress) progress_->setValue(static_cast<int>(std::lround(std::clamp(*progress, 0.0, 1.0) * 1000.0)));
    // Flushing a large file to the disk takes a while with nothing left to count: say so.
    const QString phase = model_.exportFinishing() ? QStringLiteral("Finishing\u2026") : QStringLiteral("Exporting\u2026");
    progressText_->setText(phase);
    progress_->setAccessibleName(phase);
    // Both exports are disabled while either runs, since they share the one progress value and the
    // one row that shows it.
    exportZip_->setEnabled(!progress);
    exportPdf_->setEnabled(!progress);

    const bool exported = model_.exportedURL().has_value();
    showInFolder_->setVisible(exported);
    saved_->setVisible(exported);
    saved_->setText(model_.exportedWithoutSomePhotos() ? QStringLiteral("PDF saved without some photos.")
                                                       : QStringLiteral("Saved."));
    // Cancelling is tested before exported, so a file already on record cannot turn the label into
    // "Done" while the sheet still waits for the export to end.
    dismiss_->setText(cancelling_ ? QStringLiteral("Cancelling\u2026")
                                  : (exported ? QStringLiteral("Done") : QStringLiteral("Cancel")));
    dismiss_->setEnabled(!cancelling_);
    // Comes last because the rows shown or hidden and the texts set above decide how much room the
    // sheet needs.
    sheet_style::fitToWidth(this, sheetWidth);
}

}  // namespace lumograph::app
