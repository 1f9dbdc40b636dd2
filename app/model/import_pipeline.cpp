#include "import_pipeline.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>

#include "kept_thumbnails.h"
#include "lumograph/base/file_bytes.h"
#include "lumograph/image/image_types.h"
#include "lumograph/metadata/photo_metadata.h"
#include "lumograph/text/file_name_order.h"
#include "lumograph/text/text_rules.h"
#include "stored_file.h"
#include "stored_name.h"

namespace lumograph::app::ImportPipeline {
namespace {

namespace fs = std::filesystem;

// Folders nested deeper than this are not looked into (a loop of bind mounts ends here).
constexpr int maximumDepth = 128;

fs::path toPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }
QString fromPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

std::string utf8(const QString& text) { return text.toStdString(); }

bool isHidden(const fs::path& entry) {
    const std::string name = entry.filename().native();
    return !name.empty() && name.front() == '.';
}

// The folder's direct contents, hidden items left out; empty when it cannot be listed.
std::vector<fs::path> folderItems(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return {};
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return {};
        if (!isHidden(it->path())) items.push_back(it->path());
    }
    if (error) return {};
    return items;
}

// A real folder, not a link to one.
bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// A folder's entry that an import takes: a picture's name on anything but a folder (or a
// link to one) or a link to nothing. A named pipe or a device so named is taken too, to be
// counted with the files that could not be read rather than passed over unseen; it is
// never opened as a file is.
bool isPictureEntry(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_directory(status) && isImageFile(fromPath(path.filename()));
}

void collectImageFiles(const fs::path& folder, int depth, std::vector<fs::path>& found) {
    if (depth > maximumDepth) return;
    for (const fs::path& item : folderItems(folder)) {
        if (isFolder(item)) {
            collectImageFiles(item, depth + 1, found);
        } else if (isPictureEntry(item)) {
            found.push_back(item);
        }
    }
}

void sortByName(std::vector<fs::path>& paths, bool fullPath) {
    std::vector<std::pair<std::string, fs::path>> keyed;
    keyed.reserve(paths.size());
    for (fs::path& path : paths) {
        const QString key = fromPath(fullPath ? path : path.filename());
        keyed.emplace_back(utf8(key), std::move(path));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return text::fileNameBefore(a.first, b.first); });
    paths.clear();
    for (auto& [key, path] : keyed) paths.push_back(std::move(path));
}

ImportJob fileJob(const fs::path& file, std::optional<QString> section) {
    return ImportJob{fromPath(file), std::move(section), std::nullopt, fromPath(file.filename())};
}

// Removes what a failed job left of its copy, never anything else.
void discard(const fs::path& file) { removePlainFile(file); }

std::span<const std::uint8_t> byteSpan(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The new copy of the job's picture, written or copied into `destination`. False when it
// could not be made; `writeError` then holds the system's reason when the copy could not
// be written (rather than its source read). On failure nothing stays.
bool makeCopy(const ImportJob& job, const fs::path& destination, std::optional<QString>& writeError) {
    std::optional<files::CopyError> failure;
    if (!job.data) {
        failure = files::copyToNewFile(toPath(job.source), destination);
    } else if (job.data->file.isEmpty()) {
        failure = files::writeNewFile(destination, byteSpan(job.data->bytes));
    } else {
        // Picture data left in a file is copied as a chosen file is, never held whole.
        failure = files::copyToNewFile(toPath(job.data->file), destination);
    }
    if (!failure) return true;
    if (failure->writing) writeError = describe(failure->error);
    return false;
}

QString counted(std::int64_t count, const char* noun, const char* rest) {
    return QString::number(count) + " " + noun + (count == 1 ? "" : "s") + rest;
}

// The copy's extension, given the bytes that tell the picture's type when the job has data.
std::string copyExtension(const ImportJob& job, const std::optional<QByteArray>& bytes) {
    if (bytes) {
        if (auto type = ImageTypes::ofBytes(byteSpan(*bytes))) return std::string(type->preferredExtension);
        // Bytes of no known type are written as JPEG, the most likely picture.
        if (!bytes->isEmpty()) return "jpg";
    }
    std::string extension = text::lowercased(ImageTypes::extension(utf8(QFileInfo(job.name).fileName())));
    return extension.empty() ? "jpg" : extension;
}

}  // namespace

bool isImageFile(const QString& path) {
    return ImageTypes::isImageFileName(utf8(QFileInfo(path).fileName()));
}

QStringList imageFiles(const QString& folder) {
    std::vector<fs::path> found;
    collectImageFiles(toPath(folder), 0, found);
    sortByName(found, true);
    QStringList files;
    files.reserve(static_cast<qsizetype>(found.size()));
    for (const fs::path& file : found) files << fromPath(file);
    return files;
}

std::vector<ImportJob> collectJobs(const QStringList& paths) {
    std::vector<ImportJob> jobs;
    for (const QString& chosen : paths) {
        const fs::path path = toPath(chosen);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (error || !fs::exists(status)) continue;
        if (!fs::is_directory(status)) {
            if (isImageFile(chosen)) jobs.push_back(fileJob(path, std::nullopt));
            continue;
        }
        std::vector<fs::path> items = folderItems(path);
        sortByName(items, false);
        for (const fs::path& item : items) {
            if (isFolder(item)) {
                const QString section = fromPath(item.filename());
                for (const QString& file : imageFiles(fromPath(item))) jobs.push_back(fileJob(toPath(file), section));
            } else if (isPictureEntry(item)) {
                jobs.push_back(fileJob(item, std::nullopt));
            }
        }
    }
    return jobs;
}

std::vector<ImportJob> dataJobs(const std::vector<QByteArray>& buffers) {
    std::vector<ImportJob> jobs;
    jobs.reserve(buffers.size());
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        jobs.push_back(ImportJob{"/", std::nullopt, PictureData{buffers[i]}, "Photo " + QString::number(i + 1)});
    }
    return jobs;
}

bool jobOrder(const TimedJob& a, const TimedJob& b) {
    if (a.captured && b.captured && *a.captured != *b.captured) return *a.captured < *b.captured;
    if (a.captured && !b.captured) return true;
    if (!a.captured && b.captured) return false;
    return text::compareFileNames(utf8(a.job.name), utf8(b.job.name)) < 0;
}

std::optional<DateTime> captureTime(const ImportJob& job) {
    std::optional<PhotoMeta> meta;
    if (job.data && job.data->file.isEmpty()) {
        meta = PhotoMetadata::read(byteSpan(job.data->bytes));
    } else {
        // Picture data left in a file is read there, as a chosen file is, without its pixels.
        meta = PhotoMetadata::read(toPath(job.data ? job.data->file : job.source));
    }
    return meta ? meta->captured : std::nullopt;
}

std::vector<ImportJob> inImportOrder(std::vector<ImportJob> jobs, const std::vector<std::optional<DateTime>>& captured) {
    std::vector<TimedJob> timed;
    timed.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        timed.push_back(TimedJob{std::move(jobs[i]), i < captured.size() ? captured[i] : std::nullopt});
    }
    std::stable_sort(timed.begin(), timed.end(), jobOrder);
    jobs.clear();
    for (TimedJob& entry : timed) jobs.push_back(std::move(entry.job));
    return jobs;
}

std::vector<ImportJob> ordered(std::vector<ImportJob> jobs) {
    std::vector<std::optional<DateTime>> captured;
    captured.reserve(jobs.size());
    for (const ImportJob& job : jobs) captured.push_back(captureTime(job));
    return inImportOrder(std::move(jobs), captured);
}

std::string copyExtension(const ImportJob& job) {
    return copyExtension(job, job.data ? pictureHead(*job.data) : std::nullopt);
}

std::optional<ProcessedJob> processJob(const ImportJob& job, const fs::path& folder, std::optional<QString>* writeError,
                                       std::optional<Uuid> given) {
    std::optional<QByteArray> head;
    if (job.data && !(head = pictureHead(*job.data))) return std::nullopt;
    const Uuid id = given ? *given : Uuid::random();
    const std::string extension = copyExtension(job, head);
    const std::string file = id.toString() + "." + extension;
    if (!isPlainFileName(file)) return std::nullopt;
    const fs::path destination = folder / file;

    std::optional<QString> failure;
    if (!makeCopy(job, destination, failure)) {
        if (writeError != nullptr) *writeError = std::move(failure);
        return std::nullopt;
    }

    std::optional<PhotoMeta> meta = PhotoMetadata::read(destination);
    if (!meta || meta->pixelWidth <= 0) {
        discard(destination);
        return std::nullopt;
    }
    // A picture that cannot be drawn (too large to open, or no pixels decode) is refused
    // with the unreadable files, rather than shown waiting for a thumbnail for ever.
    ImageRef thumb = KeptThumbnails::make(KeptThumbnails::folderBeside(folder), destination);
    if (!thumb) {
        discard(destination);
        return std::nullopt;
    }
    std::string name = utf8(job.name);
    if (job.data) name += "." + extension;
    std::optional<std::string> section;
    if (job.section) section = utf8(*job.section);
    return ProcessedJob{id, file, std::move(name), std::move(section), std::move(*meta), std::move(thumb)};
}

Uuid sectionFor(Report& report, const std::optional<std::string>& name, const std::optional<Uuid>& current) {
    const std::string trimmed = name ? std::string(text::trimmedSpacesAndTabs(*name)) : std::string();
    if (!trimmed.empty()) {
        for (const ReportSection& section : report.sections) {
            if (text::equalIgnoringCase(section.name, trimmed)) return section.id;
        }
        if (report.photos.empty() && report.sections.size() == 1 &&
            report.sections.front().name == Report::defaultSectionName) {
            report.sections.front().name = trimmed;
            return report.sections.front().id;
        }
        ReportSection added{Uuid::random(), trimmed};
        report.sections.push_back(added);
        return added.id;
    }
    if (current && report.section(*current) != nullptr) return *current;
    if (report.sections.empty()) report.sections.push_back(ReportSection{Uuid::random(), Report::defaultSectionName});
    return report.sections.front().id;
}

QString noPhotosMessage() {
    return QStringLiteral("No photos found there. Lumograph adds JPEG, HEIC, PNG and TIFF photos.");
}

QString failureMessage(std::int64_t failed) { return counted(failed, "file", " couldn't be read as photos."); }

QString copyFailureMessage(std::int64_t failed, const QString& reason) {
    return "Couldn't copy " + counted(failed, "photo", " into Lumograph's storage folder: ") + reason + ".";
}

QString pickerFailureMessage(std::int64_t failed) { return counted(failed, "photo", " couldn't be read."); }

QStringList imageNameFilters() {
    QStringList patterns;
    for (std::string_view extension : ImageTypes::imageExtensions()) {
        const QString lower = QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size()));
        patterns << "*." + lower << "*." + lower.toUpper();
    }
    return {QStringLiteral("Images (") + patterns.join(' ') + ")"};
}

}  // namespace lumograph::app::ImportPipeline
