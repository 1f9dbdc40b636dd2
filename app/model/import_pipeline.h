#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import_job.h"
#include "lumograph/base/date_time.h"
#include "lumograph/base/uuid.h"
#include "lumograph/model/report.h"
#include "processed_job.h"

// The steps of a photo import that touch no model: finding the photos among chosen files
// and folders, ordering them, copying one into the originals folder, choosing a photo's
// section, and the import's messages. AppModel runs them (app_model_import.cpp).
//
// Threads: every function may run on any thread at once; none keeps state. The file
// system is only read, except by processJob(), which writes its own new copy and its
// kept thumbnail.
namespace lumograph::app::ImportPipeline {

// Photos are added to the report this many at a time...
inline constexpr std::size_t sliceSize = 12;
// ...and at most this many are copied, read and thumbnailed at once.
inline constexpr std::size_t photosInFlight = 4;

// The image test on a path's last component: its extension names a picture type.
bool isImageFile(const QString& path);

// The image files anywhere below a folder, ordered by full path as a file manager orders
// names. Anything named as a picture counts but folders and links to nothing (a named
// pipe so named is a job that fails, and is counted so); links to folders are not
// followed; hidden files and folders are passed over, and so are folders that cannot be
// read.
QStringList imageFiles(const QString& folder);

// The jobs for chosen files and folders, in the given order. A chosen image file is a loose
// photo; a chosen folder gives its own image files as loose photos and every image file
// below each of its subfolders to a section named after that subfolder. Items of a folder
// are taken in name order. Missing paths and files that fail the image test add nothing.
std::vector<ImportJob> collectJobs(const QStringList& paths);

// One job for each buffer, named "Photo N" by its 1-based position.
std::vector<ImportJob> dataJobs(const std::vector<QByteArray>& buffers);

// A job with the capture time read from its file or bytes before any copy is made.
struct TimedJob {
    ImportJob job;
    std::optional<DateTime> captured;

    friend bool operator==(const TimedJob&, const TimedJob&) = default;
};

// The import order: photos with a capture time first, oldest first; then those without;
// equal times (or none) by name, as a file manager orders names.
bool jobOrder(const TimedJob& a, const TimedJob& b);

// The capture time of the job's picture, or none when it has none or cannot be read.
std::optional<DateTime> captureTime(const ImportJob& job);

// The jobs in import order, given the capture time of each (same positions).
std::vector<ImportJob> inImportOrder(std::vector<ImportJob> jobs, const std::vector<std::optional<DateTime>>& captured);

// The jobs in import order, their capture times read one after the other.
std::vector<ImportJob> ordered(std::vector<ImportJob> jobs);

// The extension of the job's copy: for bytes, the preferred extension of their picture
// type; else the lower-cased extension of the name; "jpg" when that leaves none.
std::string copyExtension(const ImportJob& job);

// Copies (or writes) the job's picture into `folder` under the identifier `id` (a new one
// when none is given), reads the copy's metadata and makes its 400-pixel thumbnail, kept
// beside the folder (KeptThumbnails). None when the copy cannot be made or holds no
// picture that can be drawn (none that decodes, or one too large to open); nothing of a
// failed job stays in the folder. When the copy could not be written (a full disk, say),
// `writeError` gets the system's reason.
std::optional<ProcessedJob> processJob(const ImportJob& job, const std::filesystem::path& folder,
                                       std::optional<QString>* writeError = nullptr,
                                       std::optional<Uuid> id = std::nullopt);

// The section a photo goes to in `report`, which this may change: a named photo joins the
// section of that name (case ignored, spaces and tabs trimmed), or renames the one default
// section of a report without photos, or gets a new section at the end; a loose photo
// goes to `current` when the report has it, else to the first section.
Uuid sectionFor(Report& report, const std::optional<std::string>& name, const std::optional<Uuid>& current);

// "No photos found there. ..."
QString noPhotosMessage();
// "N file(s) couldn't be read as photos."
QString failureMessage(std::int64_t failed);
// "Couldn't copy N photo(s) into Lumograph's storage folder: <the system's reason>."
QString copyFailureMessage(std::int64_t failed, const QString& reason);
// "N photo(s) couldn't be read."
QString pickerFailureMessage(std::int64_t failed);

// The name filters of a dialog that offers pictures, both letter cases of each extension.
QStringList imageNameFilters();

}  // namespace lumograph::app::ImportPipeline
