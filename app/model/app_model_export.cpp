// The exports of the open report: the PDF and the ZIP of the photo copies, written in the
// background with their progress posted to the main thread; announcements and the
// request to open the Settings window.
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTimeZone>

#include "app_model.h"
#include "desktop.h"
#include "panel_folders.h"
#include "process_memory.h"
#include "stored_file.h"
#include "lumograph/archive/originals_archive.h"
#include "lumograph/export/report_export.h"

namespace lumograph::app {

namespace {

// The save panel, started in the folder last exported to. None when it was cancelled.
// The chosen file's folder is remembered by the caller once the export may start, so that
// a refused folder never becomes the next panel's.
std::optional<QString> chooseExportFile(Desktop& desktop, Desktop::SavePanel panel) {
    panel.startFolder = PanelFolders::start(PanelFolders::exportKey, QStandardPaths::DocumentsLocation);
    const std::optional<QString> chosen = desktop.chooseToSave(panel);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    return chosen;
}

// "The PDF was saved, but N photo(s) could not be drawn in it ...: names." At most five
// names, in report order. After the note on the disk's confirmation, when there is one,
// without saying "saved" twice.
QString notDrawnMessage(const Report& report, const std::vector<Uuid>& notDrawn, bool afterNote) {
    QStringList names;
    for (const Uuid& id : notDrawn) {
        if (const ReportPhoto* photo = report.photo(id)) names << QString::fromStdString(photo->originalName);
    }
    const auto count = static_cast<qsizetype>(notDrawn.size());
    QString listed = names.mid(0, 5).join(QStringLiteral(", "));
    if (names.size() > 5) listed += QStringLiteral(" and %1 more").arg(names.size() - 5);
    const QString lead = afterNote ? QStringLiteral("%1 %2 could not be drawn in it and %3 as an empty frame: %4.")
                                   : QStringLiteral("The PDF was saved, but %1 %2 could not be drawn in it and %3 "
                                                    "as an empty frame: %4.");
    return lead.arg(count)
        .arg(count == 1 ? QStringLiteral("photo") : QStringLiteral("photos"))
        .arg(count == 1 ? QStringLiteral("shows") : QStringLiteral("show"))
        .arg(listed);
}

// "The PDF was saved, but the disk reported an error while confirming it: reason." The
// file is in place; only its name may not outlast a power cut.
QString unconfirmedMessage(const QString& what, const std::error_code& error) {
    return QStringLiteral("The %1 was saved, but the disk reported an error while confirming it: %2.")
        .arg(what, describe(error));
}

}  // namespace

QString AppModel::exportBaseName() const {
    const ReportSettings& settings = report_.settings;
    std::string name = settings.title.empty() ? "Photo Report" : settings.title;
    const std::string& other = settings.client.empty() ? settings.siteAddress : settings.client;
    if (!other.empty()) name += " \u2013 " + other;
    return QString::fromStdString(OriginalsArchive::safeName(name));
}

void AppModel::requestExport() {
    if (report_.photos.empty()) return;
    setExportedURL(std::nullopt);
    setExportShown(true);
}

// What a writer reports from its thread: (done, total), posted to the main thread as a
// fraction of `exportProgress`.
Progress AppModel::exportProgressPoster() {
    return [this](std::int64_t done, std::int64_t total) {
        const double value = static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
        postToMain([this, value] { setExportProgress(value); });
    };
}

// What a writer calls from its thread when it starts finishing its file, posted to the
// main thread as `exportFinishing`.
Finishing AppModel::exportFinishingPoster() {
    return [this] { postToMain([this] { setExportFinishing(true); }); };
}

void AppModel::exportPDF() {
    if (!desktop()) return;
    Desktop::SavePanel panel;
    panel.message = QStringLiteral("Save the photo report as a PDF.");
    panel.suggestedName = exportBaseName() + ".pdf";
    panel.defaultSuffix = QStringLiteral("pdf");
    panel.nameFilters = {QStringLiteral("PDF documents (*.pdf)")};
    const std::optional<QString> chosen = chooseExportFile(*desktop(), std::move(panel));
    if (!chosen) return;
    const QString destination = *chosen;
    // Listed until it ends, so that a launch after a crash removes its partial file.
    const std::optional<std::filesystem::path> partial = beginExport(destination, QStringLiteral("PDF"));
    if (!partial) return;
    PanelFolders::remember(PanelFolders::exportKey, destination);

    // Taken now, so that edits made while it runs do not reach this export. The captions
    // use the user's locale, like every caption on screen.
    ReportExport made = ReportExport::make(report_, company_, originalFiles(), logoFile(), report_.settings.quality,
                                           "", QTimeZone::systemTimeZoneId().toStdString());
    made.partialFile = *partial;
    auto job = std::make_shared<const ReportExport>(std::move(made));
    setExportProgress(0.0);
    setExportFinishing(false);
    setExportedURL(std::nullopt);
    ++runningExports_;
    // Whether the PDF was written, the photos it could not draw, and why it could not be
    // written, or that it was cancelled; why the disk did not confirm it was moved into place.
    struct Written {
        bool written = false;
        bool cancelled = false;
        std::vector<Uuid> notDrawn;
        std::error_code failure;
        std::error_code unconfirmed;
    };
    runInBackground<Written>(
        [this, job, destination, stop = exportStop_.get_token()] {
            Written written;
            written.written =
                job->write(std::filesystem::path(destination.toStdString()), exportProgressPoster(), &written.notDrawn,
                           &written.failure, stop, exportFinishingPoster(), &written.unconfirmed);
            written.cancelled = !written.written && stop.stop_requested();
            // The photos' pictures are gone: what their decodes left free in the arenas goes back.
            ProcessMemory::giveBack();
            return written;
        },
        [this, destination, job, partial](Written written) {
            // The outcome is set before the progress goes: a view that waits for the end of
            // a cancelled export finds the file saved when the move came first.
            if (written.cancelled) {
                // Stopped by the user, who knows: nothing to tell.
            } else if (!written.written) {
                setError(written.failure ? "Couldn't write the PDF there: " + describe(written.failure) + "."
                                         : QStringLiteral("Couldn't write the PDF there."));
            } else {
                const bool whole = written.notDrawn.empty();
                setExportedURL(destination, !whole);
                announce(whole ? QStringLiteral("PDF saved") : QStringLiteral("PDF saved without some photos"));
                QStringList notes;
                if (written.unconfirmed) notes << unconfirmedMessage(QStringLiteral("PDF"), written.unconfirmed);
                if (!whole) notes << notDrawnMessage(job->report, written.notDrawn, !notes.isEmpty());
                if (!notes.isEmpty()) setError(notes.join(QLatin1Char(' ')), QStringLiteral("The PDF was saved"));
            }
            setExportProgress(std::nullopt);
            setExportFinishing(false);
            forgetPartial(*partial);
            exportEnded();
        });
}

void AppModel::exportOriginals() {
    if (!desktop()) return;
    Desktop::SavePanel panel;
    panel.message = QStringLiteral("The original photos, in a folder for each section, renamed in report order.");
    panel.suggestedName = exportBaseName() + QStringLiteral(" \u2013 originals.zip");
    panel.defaultSuffix = QStringLiteral("zip");
    panel.nameFilters = {QStringLiteral("ZIP archives (*.zip)")};
    const std::optional<QString> chosen = chooseExportFile(*desktop(), std::move(panel));
    if (!chosen) return;
    const QString destination = *chosen;
    const std::optional<std::filesystem::path> partial = beginExport(destination, QStringLiteral("ZIP"));
    if (!partial) return;
    PanelFolders::remember(PanelFolders::exportKey, destination);

    auto report = std::make_shared<const Report>(report_);
    auto files = std::make_shared<const std::unordered_map<Uuid, std::filesystem::path>>(originalFiles());
    setExportProgress(0.0);
    setExportFinishing(false);
    setExportedURL(std::nullopt);
    ++runningExports_;
    // The writer's failure (none on success), and why the disk did not confirm the move.
    struct Outcome {
        std::optional<ZipWriter::Failure> failure;
        std::error_code unconfirmed;
    };
    runInBackground<Outcome>(
        [this, report, files, destination, partial, stop = exportStop_.get_token()] {
            Outcome outcome;
            outcome.failure =
                OriginalsArchive::write(*report, *files, std::filesystem::path(destination.toStdString()),
                                        exportProgressPoster(), stop, *partial, exportFinishingPoster(),
                                        &outcome.unconfirmed);
            return outcome;
        },
        [this, destination, partial](Outcome outcome) {
            // As for the PDF, the outcome before the progress goes.
            const std::optional<ZipWriter::Failure>& failure = outcome.failure;
            if (failure && failure->stopped) {
                // Stopped by the user, who knows: nothing to tell.
            } else if (failure) {
                setError(QStringLiteral("Couldn't write the ZIP: ") + QString::fromStdString(failure->message));
            } else {
                setExportedURL(destination);
                announce(QStringLiteral("ZIP saved"));
                if (outcome.unconfirmed) {
                    setError(unconfirmedMessage(QStringLiteral("ZIP"), outcome.unconfirmed),
                             QStringLiteral("The ZIP was saved"));
                }
            }
            setExportProgress(std::nullopt);
            setExportFinishing(false);
            forgetPartial(*partial);
            exportEnded();
        });
}

void AppModel::cancelExport() {
    if (!exporting()) return;
    exportStop_.request_stop();
    exportStop_ = std::stop_source();
}

void AppModel::revealExported() {
    if (exportedURL_ && desktop()) desktop()->revealFile(*exportedURL_);
}

void AppModel::announce(const QString& message) {
    if (desktop()) desktop()->announce(message);
}

void AppModel::openSettings(const QString& tab) {
    QSettings().setValue("settingsTab", tab);
    if (desktop()) desktop()->activate();
    ++settingsRequest_;
    Q_EMIT settingsRequestChanged();
}

}  // namespace lumograph::app
