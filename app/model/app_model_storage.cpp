// The model's storage folder: where each stored file lives, saving, the launch load and
// the launch thumbnails.
#include "app_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <set>
#include <unistd.h>

#include "kept_thumbnails.h"
#include "lumograph/base/file_bytes.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/json/json_codec.h"
#include "stored_file.h"
#include "stored_name.h"

namespace lumograph::app {

namespace {

constexpr std::size_t thumbnailSlice = 16;
constexpr std::size_t thumbnailsInFlight = 4;
// Kept thumbnails found by one task at launch: each is a small read.
constexpr std::size_t keptPiece = 256;
// A stored document larger than this is not read into memory; a report takes about 1 KB a
// photo.
constexpr std::uint64_t storedDocumentLimit = 256ull << 20;

std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace

// ---- Storage --------------------------------------------------------------------------------

QString AppModel::directory() const {
    QDir dir;
    if (!dir.exists(root_)) {
        // The folder holds photos with their GPS positions: only the user may enter it.
        if (dir.mkpath(root_)) {
            QFile::setPermissions(root_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    dir.mkpath(root_ + "/Report/Originals");
    return root_;
}

QString AppModel::reportFolder() const { return directory() + "/Report"; }

QString AppModel::originalsFolder() const { return directory() + "/Report/Originals"; }

QString AppModel::thumbnailsFolder() const {
    const QString folder = directory() + "/Report/Thumbnails";
    QDir().mkpath(folder);
    return folder;
}

QString AppModel::storagePath(const QString& name) const { return directory() + "/" + name; }

std::optional<std::filesystem::path> AppModel::copyIn(const std::filesystem::path& folder, const ReportPhoto& photo) {
    if (!isPlainFileName(photo.file)) return std::nullopt;
    return folder / photo.file;
}

std::optional<std::filesystem::path> AppModel::copyFile(const ReportPhoto& photo) const {
    // A refused name costs no look at the storage folder.
    if (!isPlainFileName(photo.file)) return std::nullopt;
    return copyIn(toPath(originalsFolder()), photo);
}

std::unordered_map<Uuid, std::filesystem::path> AppModel::originalFiles() const {
    std::unordered_map<Uuid, std::filesystem::path> files;
    const std::filesystem::path folder = toPath(originalsFolder());
    for (const ReportPhoto& photo : report_.photos) {
        if (auto file = copyIn(folder, photo)) files.emplace(photo.id, std::move(*file));
    }
    return files;
}

std::optional<std::filesystem::path> AppModel::logoFile() const {
    if (!company_.logoFile || !isPlainFileName(*company_.logoFile)) return std::nullopt;
    return toPath(directory()) / *company_.logoFile;
}

std::vector<std::filesystem::path> AppModel::copiesOf(const std::vector<ReportPhoto>& photos) const {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = toPath(originalsFolder());
    for (const ReportPhoto& photo : photos) {
        if (auto file = copyIn(folder, photo)) files.push_back(std::move(*file));
    }
    return files;
}

void AppModel::deleteCopy(const ReportPhoto& photo) {
    if (auto file = copyFile(photo)) deleteCopies({*file});
}

void AppModel::deleteCopies(const std::vector<std::filesystem::path>& files) {
    if (exporting()) {
        pendingDeletions_.insert(pendingDeletions_.end(), files.begin(), files.end());
        return;
    }
    for (const std::filesystem::path& file : files) removeCopy(file);
}

void AppModel::removeCopy(const std::filesystem::path& file) const {
    removePlainFile(file);
    KeptThumbnails::remove(KeptThumbnails::folderBeside(file.parent_path()), file);
}

void AppModel::sweepKeptThumbnails() {
    const std::filesystem::path originals = toPath(originalsFolder());
    KeptThumbnails::sweep(KeptThumbnails::folderBeside(originals), originals);
}

void AppModel::exportEnded() {
    if (runningExports_ > 0) --runningExports_;
    if (runningExports_ > 0) return;
    std::vector<std::filesystem::path> files = std::move(pendingDeletions_);
    pendingDeletions_.clear();
    for (const std::filesystem::path& file : files) removeCopy(file);
}

namespace {

// Whether the lock names a process of this computer that is still running (or one of
// another computer, which cannot be asked).
bool heldByLivingProcess(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0) return false;
    if (host != QSysInfo::machineHostName()) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Why a file cannot be written in the folder, found by writing one: the system's reason,
// or none when it can.
std::optional<QString> writeProblem(const QString& folder) {
    std::error_code error;
    std::filesystem::create_directories(toPath(folder), error);
    if (error) return describe(error);
    const std::filesystem::path probe = toPath(folder) / (".lock-probe-" + std::to_string(::getpid()));
    removePlainFile(probe);
    const std::string text = std::to_string(::getpid()) + "\n";
    std::optional<files::CopyError> failure =
        files::writeNewFile(probe, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (failure) return describe(failure->error);
    removePlainFile(probe);
    return std::nullopt;
}

}  // namespace

bool AppModel::lockStorage() {
    lockFailure_.reset();
    if (lock_) return true;
    auto lock = std::make_unique<QLockFile>(directory() + "/.lock");
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Only a running copy holding the lock means "already open"; anything else is a
        // storage folder that cannot be written.
        if (lock->error() != QLockFile::LockFailedError || !heldByLivingProcess(*lock)) {
            lockFailure_ = writeProblem(root_).value_or(QStringLiteral("The lock file couldn't be written."));
        }
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

void AppModel::scheduleSave() {
    if (!options_.persist) return;
    saveTimer_.start();
}

bool AppModel::saveReport() {
    saveTimer_.stop();
    if (!options_.persist) return true;
    std::optional<QString> failure = writeStoredFile(storagePath("Report/report.json"), json::toJson(report_));
    if (failure) {
        setError(QStringLiteral("Couldn't save the report: ") + *failure);
        return false;
    }
    return true;
}

void AppModel::saveCompany() {
    if (!options_.persist) return;
    if (std::optional<QString> failure = writeStoredFile(storagePath("company.json"), json::toJson(company_))) {
        setError(QStringLiteral("Couldn't save the company profile: ") + *failure);
    }
}

bool AppModel::saveTemplates() {
    if (!options_.persist) return true;
    return !writeStoredFile(storagePath("templates.json"), json::toJson(userTemplates_)).has_value();
}

// ---- Load -----------------------------------------------------------------------------------

// The file's bytes, as they are; none when it is missing (silently) or cannot be read
// (then it is noted in `unreadable` and set aside). Only a regular file within the size
// limit is read: a FIFO or a device in its place is unreadable and never waited on.
std::optional<std::string> AppModel::readStoredFile(const QString& path, const QString& what, QStringList& unreadable) {
    const std::filesystem::path file = toPath(path);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::status(file, error))) return std::nullopt;
    if (std::optional<std::vector<std::uint8_t>> bytes = files::readAll(file, storedDocumentLimit)) {
        return std::string(bytes->begin(), bytes->end());
    }
    unreadable << what;
    return std::nullopt;
}

namespace {

// Moves a stored file that cannot be read out of the way, so that the next save does not
// destroy what may still be rescued; returns the sentence that tells the user.
QString setAside(const QString& path, const QString& description) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString kept = path + ".unreadable-" + stamp;
    for (int n = 2; QFile::exists(kept); ++n) kept = path + ".unreadable-" + stamp + "-" + QString::number(n);
    // A plain rename: QFile::rename() would fall back to copying, which never ends on a
    // FIFO or a device.
    std::error_code error;
    std::filesystem::rename(toPath(path), toPath(kept), error);
    if (error) return QStringLiteral("Couldn't read the stored %1.").arg(description);
    return QStringLiteral("Couldn't read the stored %1; it was kept as %2.").arg(description, QFileInfo(kept).fileName());
}

}  // namespace

void AppModel::load() {
    if (!options_.persist) return;
    QStringList messages;
    // Reads a stored JSON file into a value; an undecodable file is set aside and named.
    auto read = [&](const QString& name, const QString& description, auto decode) {
        const QString path = storagePath(name);
        QStringList unreadable;
        // The bytes go to the decoder as they are: it refuses text that is not UTF-8.
        std::optional<std::string> text = readStoredFile(path, description, unreadable);
        auto value = text ? decode(*text) : decltype(decode(std::string()))();
        if ((text && !value) || !unreadable.isEmpty()) messages << setAside(path, description);
        return value;
    };

    if (auto company = read("company.json", "company profile",
                            [](const std::string& t) { return json::fromJson<CompanyProfile>(t); })) {
        setCompany(std::move(*company));
    }
    if (std::optional<std::filesystem::path> logo = logoFile()) {
        std::optional<Bitmap> bitmap = PhotoImages::thumbnail(*logo, 600);
        setLogo(bitmap ? StoredImage::make(std::move(*bitmap)) : nullptr);
    }
    if (auto templates = read("templates.json", "templates", [](const std::string& t) {
            return json::fromJson<std::vector<ReportTemplate>>(t);
        })) {
        setUserTemplates(std::move(*templates));
    }
    const qsizetype setAsideBefore = messages.size();
    std::optional<Report> report =
        read("Report/report.json", "report", [](const std::string& t) { return json::fromJson<Report>(t); });
    const bool reportUnreadable = messages.size() > setAsideBefore;
    if (!messages.isEmpty()) setError(messages.join(' '));
    // Copies left by an import cut short go before anything new comes in; a stored report
    // that could not be read may name any of them, so then they all stay.
    if (!reportUnreadable) removeUnnamedCopies(report ? report->photos : std::vector<ReportPhoto>{});
    // Kept thumbnails whose copy is gone (those just removed among them) go too, before
    // any thumbnail is written again.
    sweepKeptThumbnails();
    if (!report) return;
    report->repair();
    setReport(std::move(*report));
    const std::vector<ReportPhoto> ordered = report_.orderedPhotos();
    setFocusID(ordered.empty() ? std::nullopt : std::optional<Uuid>(ordered.front().id));
    loadThumbnails(report_.photos);
}

void AppModel::removeUnnamedCopies(const std::vector<ReportPhoto>& photos) {
    namespace fs = std::filesystem;
    std::set<std::string> named;
    for (const ReportPhoto& photo : photos) named.insert(photo.file);

    // Report files set aside at earlier launches may still be rescued: what they mention
    // stays. One that cannot be read whole stops the clean-up.
    std::string setAside;
    std::error_code error;
    const fs::path reportFolder = toPath(this->reportFolder());
    for (fs::directory_iterator it(reportFolder, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with("report.json.unreadable-")) continue;
        if (!files::isRegularFile(it->path())) continue;  // a FIFO or a device holds no names
        std::optional<std::vector<std::uint8_t>> bytes = files::readAll(it->path(), storedDocumentLimit);
        if (!bytes) return;
        setAside.append(bytes->begin(), bytes->end());
    }
    if (error) return;
    // UUIDs are compared in one letter case; the bytes need not be text at all.
    auto lowered = [](std::string bytes) {
        for (char& c : bytes) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return bytes;
    };
    const std::string mentioned = lowered(std::move(setAside));

    std::vector<fs::path> unnamed;
    const fs::path folder = toPath(originalsFolder());
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isCopyName(name) || named.contains(name)) continue;
        std::error_code statusError;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), statusError))) continue;
        if (mentioned.find(lowered(name.substr(0, 36))) != std::string::npos) continue;
        unnamed.push_back(it->path());
    }
    if (error) return;
    for (const fs::path& file : unnamed) removePlainFile(file);
}

void AppModel::loadThumbnails(const std::vector<ReportPhoto>& photos) {
    using Entry = std::pair<Uuid, std::filesystem::path>;
    auto entries = std::make_shared<std::vector<Entry>>();
    entries->reserve(photos.size());
    const std::filesystem::path folder = toPath(originalsFolder());
    const std::filesystem::path kept = toPath(thumbnailsFolder());
    for (const ReportPhoto& photo : photos) {
        if (auto file = copyIn(folder, photo)) entries->emplace_back(photo.id, std::move(*file));
    }
    beginBackgroundLoad();
    using Made = std::pair<Uuid, ImageRef>;
    // First the kept thumbnails, each known from the start of its file, in pieces on the
    // pool; they come in together, as one change.
    auto found = std::make_shared<std::vector<bool>>(entries->size(), false);
    const std::size_t pieces = (entries->size() + keptPiece - 1) / keptPiece;
    using Found = std::vector<std::pair<std::size_t, ImageRef>>;
    runSliced<Found>(
        pieces, pieces, thumbnailsInFlight,
        [entries, kept](std::size_t piece) {
            Found images;
            for (std::size_t i = piece * keptPiece; i < std::min(entries->size(), (piece + 1) * keptPiece); ++i) {
                if (ImageRef image = KeptThumbnails::find(kept, (*entries)[i].second)) images.emplace_back(i, std::move(image));
            }
            return images;
        },
        [this, entries, found](std::vector<Found> pieces) {
            std::vector<Made> made;
            for (Found& images : pieces) {
                for (auto& [i, image] : images) {
                    (*found)[i] = true;
                    made.emplace_back((*entries)[i].first, std::move(image));
                }
            }
            applyThumbs(made);
        },
        [this, entries, found, kept] {
            // Then the others, made again from their copies and kept, slice by slice.
            auto missing = std::make_shared<std::vector<Entry>>();
            for (std::size_t i = 0; i < entries->size(); ++i) {
                if (!(*found)[i]) missing->push_back((*entries)[i]);
            }
            runSliced<Made>(
                missing->size(), thumbnailSlice, thumbnailsInFlight,
                [missing, kept](std::size_t index) {
                    const auto& [id, file] = (*missing)[index];
                    return Made{id, KeptThumbnails::make(kept, file)};
                },
                [this](std::vector<Made> made) {
                    std::erase_if(made, [](const Made& m) { return !m.second; });
                    applyThumbs(made);
                },
                [this] { endBackgroundLoad(); });
        });
}

void AppModel::applyThumbs(const std::vector<std::pair<Uuid, ImageRef>>& made) {
    if (made.empty()) return;
    for (const auto& [id, image] : made) thumbs_[id] = image;
    Q_EMIT thumbsChanged();
}

void AppModel::postToMain(std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

}  // namespace lumograph::app
