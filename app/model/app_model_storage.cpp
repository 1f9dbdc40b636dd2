// The model's storage folder: where each stored file lives, saving, the launch load and
// the launch thumbnails.
#include "app_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>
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

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Whether `path`, or a folder above it, is the folder `folder` (a stat() of it), each
// reached as the system reaches it when the path is opened. A second mount of that folder
// (a bind mount, a share mounted twice, a portal's path) resolves to another path, but it
// is the same folder: the same device and inode.
bool reachesFolder(std::filesystem::path path, const struct stat& folder) {
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && info.st_dev == folder.st_dev && info.st_ino == folder.st_ino) {
            return true;
        }
        std::filesystem::path parent = path.parent_path();
        if (parent.empty() || parent == path) return false;
        path = std::move(parent);
    }
}

// The identifier part of a copy's file name, in upper case.
std::string copyStem(std::string_view file) { return upper(file.substr(0, std::min<std::size_t>(file.size(), 36))); }

// The same into `stem`, whose room is used again: a pass over a large report allocates
// nothing.
void copyStemInto(std::string_view file, std::string& stem) {
    stem.assign(file.substr(0, std::min<std::size_t>(file.size(), 36)));
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// Moves a stored file that cannot be read out of the way, so that the next save does not
// destroy what may still be rescued; returns the sentence that tells the user. A link is
// moved as the link.
QString setAside(const QString& path, const QString& description) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString kept = path + ".unreadable-" + stamp;
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(toPath(kept), ignored)); ++n) {
        kept = path + ".unreadable-" + stamp + "-" + QString::number(n);
    }
    // A plain rename: QFile::rename() would fall back to copying, which never ends on a
    // FIFO or a device.
    std::error_code error;
    std::filesystem::rename(toPath(path), toPath(kept), error);
    if (error) return QStringLiteral("Couldn't read the stored %1.").arg(description);
    return QStringLiteral("Couldn't read the stored %1; it was kept as %2.").arg(description, QFileInfo(kept).fileName());
}

// Takes new folders to the disk, each with its name in the folder above it: `made` from
// the deepest up, each a folder of the one after it. Without this a power cut may lose a
// folder that files were already saved into. Making a folder has no failure to tell of,
// and the system tells a failed sync only once: a failure is handed on to the next save
// that syncs the same folder, which would otherwise be told its file reached the disk.
void syncMadeFolders(const std::vector<std::filesystem::path>& made) {
    for (const std::filesystem::path& folder : made) files::syncFolderHandingOn(folder);
    if (!made.empty()) {
        const std::filesystem::path above = made.back().parent_path();
        files::syncFolderHandingOn(above.empty() ? std::filesystem::path(".") : above);
    }
}

// Makes the folder when nothing is at its name; whether a folder of its own (not a link,
// nor anything else) is there now. Nothing is ever made through a link.
bool makeOwnFolder(const QString& path) {
    namespace fs = std::filesystem;
    const fs::path folder = toPath(path);
    std::error_code error;
    fs::file_status status = fs::symlink_status(folder, error);
    if (status.type() == fs::file_type::not_found) {
        if (fs::create_directory(folder, error)) syncMadeFolders({folder});
        status = fs::symlink_status(folder, error);
    }
    return !error && fs::is_directory(status);
}

// Makes the storage folder and the missing folders above it, when it is not there. It
// holds photos with their GPS positions: only the user may enter it.
void makeStorageFolder(const QString& path) {
    namespace fs = std::filesystem;
    fs::path root = toPath(path).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    std::error_code error;
    std::vector<fs::path> missing;  // from the storage folder up
    for (fs::path folder = root; !folder.empty(); folder = folder.parent_path()) {
        if (fs::status(folder, error).type() != fs::file_type::not_found) break;
        missing.push_back(folder);
    }
    std::vector<fs::path> made;  // from the deepest up
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!fs::create_directory(*folder, error)) break;
        made.insert(made.begin(), *folder);
    }
    // Before the sync, which takes the mode to the disk too.
    if (!made.empty() && made.front() == root) {
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, error);
    }
    syncMadeFolders(made);
}

}  // namespace

// ---- Storage --------------------------------------------------------------------------------

QString AppModel::directory() const {
    makeStorageFolder(root_);
    if (makeOwnFolder(root_ + "/Report")) makeOwnFolder(root_ + "/Report/Originals");
    return root_;
}

QString AppModel::reportFolder() const { return directory() + "/Report"; }

QString AppModel::originalsFolder() const { return directory() + "/Report/Originals"; }

QString AppModel::thumbnailsFolder() const {
    const QString folder = directory() + "/Report/Thumbnails";
    makeOwnFolder(folder);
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
    if (!company_.logoFile || !isLogoName(*company_.logoFile)) return std::nullopt;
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

void AppModel::storeReportWithout(std::vector<std::filesystem::path> copies) {
    dropCopies(std::move(copies));
    saveReport();
}

std::vector<std::filesystem::path> AppModel::notNamedBy(std::vector<std::filesystem::path> copies,
                                                        const std::vector<ReportPhoto>& photos,
                                                        const PhotoIDs& leaving) {
    if (copies.empty()) return copies;
    // The few copies' stems, looked up for each photo: a large report costs no set of its own.
    std::set<std::string> unnamed;
    for (const std::filesystem::path& copy : copies) unnamed.insert(copyStem(copy.filename().string()));
    std::string stem;
    for (const ReportPhoto& photo : photos) {
        if (unnamed.empty()) break;
        copyStemInto(photo.file, stem);
        const auto named = unnamed.find(stem);
        if (named != unnamed.end() && leaving.count(photo.id) == 0) unnamed.erase(named);
    }
    std::erase_if(copies, [&](const std::filesystem::path& copy) {
        return !unnamed.contains(copyStem(copy.filename().string()));
    });
    return copies;
}

void AppModel::dropCopies(std::vector<std::filesystem::path> copies, const PhotoIDs& leaving) {
    // A copy that a photo still in the report names stays, whatever else named it: two
    // entries may name one copy (a hand edit, a merge by a sync tool), and the launch's
    // clean-up keeps such a copy too.
    copies = notNamedBy(std::move(copies), report_.photos, leaving);
    // A model in memory only stores no report: nothing waits for one.
    if (!options_.persist) {
        deleteCopies(copies);
        return;
    }
    // Listed before any report that drops them is stored, so that a launch after a crash
    // between that save and the deletions removes them.
    listCopies(copies);
    droppedCopies_.insert(copies.begin(), copies.end());
}

void AppModel::reportStoredWithout(const std::vector<std::filesystem::path>& copies) {
    // A save that ended meanwhile may have let some go already.
    std::vector<std::filesystem::path> going;
    for (const std::filesystem::path& copy : copies) {
        if (droppedCopies_.erase(copy) != 0) going.push_back(copy);
    }
    if (going.empty()) return;
    if (options_.removalSaved) options_.removalSaved();
    deleteCopies(going);
}

void AppModel::listCopies(const std::vector<std::filesystem::path>& files) {
    bool added = false;
    for (const std::filesystem::path& file : files) {
        const std::string name = file.filename().string();
        if (isCopyName(name)) added |= journal_.copies.insert(copyStem(name)).second;
    }
    // Listed already (a removal lists its copies before its save): nothing new to write.
    if (added) storeJournal();
}

std::optional<QString> AppModel::listDroppedCopies() {
    if (droppedCopies_.empty()) return std::nullopt;
    return storeJournal();
}

void AppModel::deleteCopies(const std::vector<std::filesystem::path>& files) {
    // Until they are gone the journal lists them: a launch after a crash removes them once
    // a report read whole no longer names them, and keeps them while it does.
    listCopies(files);
    if (exporting()) {
        pendingDeletions_.insert(pendingDeletions_.end(), files.begin(), files.end());
        return;
    }
    removeCopies(files);
}

void AppModel::removeCopies(const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        removeCopy(file);
        // One that could not be removed stays listed, for a launch to try again.
        const std::string name = file.filename().string();
        std::error_code error;
        if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found) {
            journal_.copies.erase(copyStem(name));
        }
    }
    storeJournal();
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
    removeCopies(files);
}

namespace {

// Who holds a lock file that could not be taken.
enum class LockHolder {
    Unknown,          // its contents cannot be read: being written or removed, or damaged
    Gone,             // a process of this computer that is no longer running
    ThisComputer,     // a running process of this computer
    AnotherComputer,  // a process of another computer, which cannot be asked
};

LockHolder holderOf(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0) return LockHolder::Unknown;
    if (host != QSysInfo::machineHostName()) return LockHolder::AnotherComputer;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? LockHolder::ThisComputer : LockHolder::Gone;
}

// What became of a lock file that may be left over from a crash.
struct Leftover {
    enum Outcome {
        Removed,  // it was and is gone, or its name went or changed meanwhile: try again
        Held,     // a running process holds it
        Recent,   // nobody holds it, but it was changed after the launch began
        Failed,   // it could not be opened, held or removed: `error` says why
    };
    Outcome outcome = Failed;
    int error = 0;
};

// Removes the lock file `file` when it is left over: nobody holds it, whatever process it
// names (after a restart its number may be another program's, or another Lumograph's),
// and it was not changed between `before` and now. QLockFile takes an flock on its file
// right after creating it and keeps it while it holds the lock (its own stale removal
// takes it first too): a file that can be flocked has no holder, and holding the flock
// until the file is gone keeps a second launch from removing the lock file a third one
// makes meanwhile. Only a file made in the moment between a QLockFile's creation and its
// flock is unheld and yet live; it was changed after `before`, and stays. A time after
// now cannot be such a file's: the clock was set back since, or the file server's runs
// ahead. The open file keeps its inode from being reused, so the same inode under the
// name is the same file.
Leftover removeLeftoverLock(const QString& file, std::chrono::system_clock::time_point before) {
    const QByteArray name = QFile::encodeName(file);
    // Open for writing where that is allowed: an NFS client takes an flock as a lock on
    // the server, which it refuses on a file open only for reading.
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(name.constData(), O_RDWR | flags);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = ::open(name.constData(), O_RDONLY | flags);
    if (fd < 0) return errno == ENOENT ? Leftover{Leftover::Removed} : Leftover{Leftover::Failed, errno};
    const auto result = [&] {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? Leftover{Leftover::Held} : Leftover{Leftover::Failed, errno};
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0) return Leftover{Leftover::Failed, errno};
        if (::lstat(name.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
            return Leftover{Leftover::Removed};
        }
        using std::chrono::system_clock;
        const system_clock::time_point changed(std::chrono::duration_cast<system_clock::duration>(
            std::chrono::seconds(opened.st_mtim.tv_sec) + std::chrono::nanoseconds(opened.st_mtim.tv_nsec)));
        if (changed >= before && changed <= system_clock::now()) return Leftover{Leftover::Recent};
        if (::unlink(name.constData()) != 0) return Leftover{Leftover::Failed, errno};
        return Leftover{Leftover::Removed};
    }();
    ::close(fd);
    return result;
}

// What is at `path` when it is something other than a regular file ("a folder", "a link",
// ...); none when it is a regular file, or nothing is there.
std::optional<QString> notAFile(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return QStringLiteral("a folder");
    if (S_ISLNK(info.st_mode)) return QStringLiteral("a link");
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("a named pipe");
    if (S_ISSOCK(info.st_mode)) return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

// Whether anything is at `path`, a link to nothing included.
bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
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

QString AppModel::lockFile() const { return directory() + "/.lock"; }

bool AppModel::lockStorage(std::optional<std::chrono::system_clock::time_point> staleBefore) {
    lockFailure_.reset();
    lockInTheWay_.reset();
    lockInTheWayFile_.clear();
    lockMaySettle_ = false;
    lockHeldElsewhere_ = false;
    if (lock_) return true;
    const QString file = lockFile();
    // QLockFile opens and reads what it finds at the name without O_NONBLOCK: a FIFO
    // there would keep the launch waiting for a writer for good, signals included. So it
    // does beside it: before it removes a lock file whose process is gone, it takes
    // `<name>.rmlock` with a QLockFile of its own, which reads the one there (and so on,
    // while each is there).
    for (QString name = file; exists(name); name += QStringLiteral(".rmlock")) {
        if (std::optional<QString> kind = notAFile(name)) {
            lockInTheWay_ = *kind;
            lockInTheWayFile_ = name;
            lockFailure_ = QStringLiteral("Its lock file is %1, not a file.").arg(*kind);
            return false;
        }
    }
    auto lock = std::make_unique<QLockFile>(file);
    lock->setStaleLockTime(0);
    std::optional<Leftover> leftover;
    // Whatever a lock file names, nobody holds it when its flock can be taken; one that
    // names another computer's process may be on a file system whose flocks that
    // computer does not see, and stays.
    if (!lock->tryLock(0) && staleBefore && lock->error() == QLockFile::LockFailedError &&
        holderOf(*lock) != LockHolder::AnotherComputer) {
        leftover = removeLeftoverLock(file, *staleBefore);
        if (leftover->outcome == Leftover::Removed) lock->tryLock(0);
    }
    if (lock->isLocked()) {
        lock_ = std::move(lock);
        return true;
    }
    const bool held = lock->error() == QLockFile::LockFailedError;
    LockHolder holder = held ? holderOf(*lock) : LockHolder::Unknown;
    // Its contents say nothing, but a running process holds it.
    if (held && leftover && leftover->outcome == Leftover::Held &&
        (holder == LockHolder::Unknown || holder == LockHolder::Gone))
        holder = LockHolder::ThisComputer;
    lockMaySettle_ = held && holder != LockHolder::AnotherComputer;
    lockHeldElsewhere_ = holder == LockHolder::AnotherComputer;
    // Only a running copy holding the lock means "already open"; anything else is a
    // storage folder that cannot be written.
    if (holder != LockHolder::ThisComputer && holder != LockHolder::AnotherComputer) {
        lockFailure_ = writeProblem(root_);
        if (!lockFailure_ && leftover && leftover->outcome == Leftover::Failed)
            lockFailure_ = describe(std::error_code(leftover->error, std::generic_category()));
        if (!lockFailure_ && leftover && leftover->outcome == Leftover::Recent)
            lockFailure_ = QStringLiteral("Its lock file was left unfinished moments ago.");
        if (!lockFailure_) lockFailure_ = QStringLiteral("The lock file couldn't be written.");
    }
    return false;
}

void AppModel::scheduleSave() {
    if (!options_.persist) return;
    saveTimer_.start();
}

bool AppModel::saveReport() { return storeReport(false); }

bool AppModel::storeReport(bool followingEdit) {
    saveTimer_.stop();
    if (!options_.persist) return true;
    if (std::optional<QString> failure = writeReport()) {
        saveFailed(reportSaveFailure_, QStringLiteral("report"), storagePath("Report/report.json"), *failure,
                   followingEdit);
        return false;
    }
    saveSucceeded(reportSaveFailure_);
    return true;
}

// Tells a failed save, unless it follows an edit and the last failure told the same; and
// tries it again in a moment.
void AppModel::saveFailed(std::optional<FailingSave>& failing, const QString& what, const QString& path,
                          const QString& reason, bool followingEdit) {
    const QString message =
        QStringLiteral("Couldn't save the %1: %2 (%3)").arg(what, reason, QDir::toNativeSeparators(path));
    FailingSave failure{message, reason};
    const bool toldAlready = followingEdit && failing == failure;
    if (outdatedError_ == failure.message) outdatedError_.reset();
    failing = std::move(failure);
    if (!toldAlready) setError(failing->message);
    showSaveFailure();
    saveRetry_.start();
}

// A save of the file went through: its failure, when `error` still tells it, is outdated.
void AppModel::saveSucceeded(std::optional<FailingSave>& failing) {
    if (!failing) return;
    if (error_ == failing->message) outdatedError_ = failing->message;
    failing.reset();
    showSaveFailure();
}

void AppModel::showSaveFailure() {
    std::optional<QString> failure;
    if (reportSaveFailure_) {
        failure = reportSaveFailure_->reason;
    } else if (companySaveFailure_) {
        failure = companySaveFailure_->reason;
    }
    if (failure == saveFailure_) return;
    saveFailure_ = std::move(failure);
    Q_EMIT saveFailureChanged();
}

std::optional<QString> AppModel::writeReport() {
    if (std::optional<QString> problem = listDroppedCopies()) return problem;
    const QString path = storagePath("Report/report.json");
    std::string encoded = json::toJson(report_);
    {
        // After a background save under way, never before it.
        const std::lock_guard<std::mutex> writing(reportWriting_->lock);
        ++reportWriting_->writes;
        if (!storedReport_.holds(path, encoded)) {
            if (std::optional<QString> failure = writeStoredFile(path, encoded)) return failure;
            storedReport_.note(path, std::move(encoded));
        }
    }
    // The copies the stored report names are safe now, and those it dropped may go.
    forgetCopies(true);
    if (!droppedCopies_.empty()) {
        reportStoredWithout(notNamedBy({droppedCopies_.begin(), droppedCopies_.end()}, report_.photos));
    }
    return std::nullopt;
}

void AppModel::saveCompany() {
    if (!options_.persist) return;
    const QString path = storagePath("company.json");
    std::string encoded = json::toJson(company_);
    if (storedCompany_.holds(path, encoded)) {
        saveSucceeded(companySaveFailure_);
        return;
    }
    if (std::optional<QString> failure = writeStoredFile(path, encoded)) {
        saveFailed(companySaveFailure_, QStringLiteral("company profile"), path, *failure, true);
        return;
    }
    saveSucceeded(companySaveFailure_);
    storedCompany_.note(path, std::move(encoded));
}

bool AppModel::saveTemplates() { return !writeTemplates(); }

std::optional<QString> AppModel::writeTemplates() {
    if (!options_.persist) return std::nullopt;
    const QString path = storagePath("templates.json");
    std::string encoded = json::toJson(userTemplates_);
    if (storedTemplates_.holds(path, encoded)) return std::nullopt;
    if (std::optional<QString> failure = writeStoredFile(path, encoded)) return failure;
    storedTemplates_.note(path, std::move(encoded));
    return std::nullopt;
}

// ---- Journal --------------------------------------------------------------------------------

namespace {

constexpr const char* journalName = "journal.json";
// Far more than any journal of ours holds.
constexpr std::uint64_t journalLimit = 64ull << 20;

// The plain files in the copies' folder that have a copy's name, by identifier; none when
// the folder cannot be listed whole.
using CopyFiles = std::map<std::string, std::vector<std::filesystem::path>>;
std::optional<CopyFiles> copyFilesIn(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    CopyFiles present;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statusError;
        if (isCopyName(name) && fs::is_regular_file(fs::symlink_status(it->path(), statusError))) {
            present[copyStem(name)].push_back(it->path());
        }
    }
    if (error) return std::nullopt;
    return present;
}

}  // namespace

std::optional<QString> AppModel::storeJournal() {
    if (!options_.persist) return std::nullopt;
    if (journalStored_ && *journalStored_ == journal_) return std::nullopt;
    const QString path = storagePath(journalName);
    std::optional<QString> problem = writeStoredFile(path, StorageJournal::encode(journal_));
    if (problem) {
        // Something put in its place since the launch (a folder) is set aside, once, and the
        // user told, so that it never blocks imports for good.
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(toPath(path), error);
        if (!error && status.type() != std::filesystem::file_type::not_found &&
            !std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status)) {
            setError(setAside(path, "journal"));
            problem = writeStoredFile(path, StorageJournal::encode(journal_));
        }
    }
    if (problem) return QStringLiteral("%1 couldn't be written (%2)").arg(QString::fromUtf8(journalName), *problem);
    journalStored_ = journal_;
    return std::nullopt;
}

std::optional<std::vector<Uuid>> AppModel::recordNewCopies(std::size_t count, QString& failure) {
    std::vector<Uuid> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(Uuid::random());
    if (!options_.persist || ids.empty()) return ids;
    // A journal entry is acted on only beside a report that was read whole: the first
    // import into a folder with no report stores the (empty) report before any copy.
    std::error_code error;
    const std::filesystem::path reportFile = toPath(storagePath("Report/report.json"));
    if (std::filesystem::symlink_status(reportFile, error).type() == std::filesystem::file_type::not_found) {
        storedReport_ = {};
        if (std::optional<QString> problem = writeReport()) {
            failure = *problem;
            return std::nullopt;
        }
    }
    for (const Uuid& id : ids) journal_.copies.insert(id.toString());
    if (std::optional<QString> problem = storeJournal()) {
        // Nothing of these copies is written: they leave the journal again.
        for (const Uuid& id : ids) journal_.copies.erase(id.toString());
        failure = *problem;
        return std::nullopt;
    }
    return ids;
}

void AppModel::forgetCopies(bool reportStored, const std::vector<Uuid>& ids) {
    if (journal_.copies.empty()) return;
    // Only the names asked about: a large report with a few copies listed builds no set of
    // every copy it names.
    std::set<std::string> asked = journal_.copies;
    for (const Uuid& id : ids) asked.insert(id.toString());
    std::set<std::string> named;
    std::string stem;
    for (const ReportPhoto& photo : report_.photos) {
        copyStemInto(photo.file, stem);
        if (asked.contains(stem)) named.insert(stem);
    }
    if (reportStored) {
        std::erase_if(journal_.copies, [&](const std::string& id) { return named.contains(id); });
    }
    if (!ids.empty()) {
        // Copies of a finished import that failed were removed by the import itself.
        if (std::optional<CopyFiles> present = copyFilesIn(toPath(originalsFolder()))) {
            for (const Uuid& id : ids) {
                const std::string entry = id.toString();
                if (!present->contains(entry) && !named.contains(entry)) journal_.copies.erase(entry);
            }
        }
    }
    storeJournal();
}

std::optional<std::filesystem::path> AppModel::beginExport(const QString& destination, const QString& what) {
    namespace fs = std::filesystem;
    const QString refusal = QStringLiteral("The %1 can't be saved in Lumograph's storage folder, which holds the report "
                                           "and its photos. Choose another folder.")
                                .arg(what);
    // Compared as the folders really are, links resolved on both sides, component by
    // component: a file anywhere below the storage folder would take the place of the
    // report, a photo copy or another stored file.
    std::error_code error;
    const fs::path named = fs::absolute(toPath(destination), error);
    const fs::path target = fs::weakly_canonical(named, error);
    const fs::path storage = fs::weakly_canonical(toPath(root_), error);
    if (named.empty() || target.empty() || storage.empty()) {
        setError(QStringLiteral("Couldn't write the %1 there.").arg(what));
        return std::nullopt;
    }
    const fs::path inside = target.lexically_normal();
    const fs::path root = storage.lexically_normal();
    auto [rootEnd, insideEnd] = std::mismatch(root.begin(), root.end(), inside.begin(), inside.end());
    // A trailing separator gives an empty last component.
    if (rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty())) {
        setError(refusal);
        return std::nullopt;
    }
    // The partial file is listed by its full name before it is made, so that a launch
    // after a crash removes it and never another file of that shape.
    std::optional<fs::path> partial = files::partialFileFor(named);
    if (!partial) {
        setError(QStringLiteral("Couldn't write the %1 there.").arg(what));
        return std::nullopt;
    }
    // And compared as the same folder: the folder the export is written in (through
    // links) and the one the destination is named in, and every folder above them.
    struct stat folder {};
    if (::stat(toPath(root_).c_str(), &folder) == 0 &&
        (reachesFolder(named, folder) || reachesFolder(partial->parent_path(), folder))) {
        setError(refusal);
        return std::nullopt;
    }
    recordPartial(*partial);
    return partial;
}

void AppModel::recordPartial(const std::filesystem::path& partial) {
    journal_.partials.insert(partial.string());
    storeJournal();
}

void AppModel::forgetPartial(const std::filesystem::path& partial) {
    journal_.partials.erase(partial.string());
    storeJournal();
}

// ---- Load -----------------------------------------------------------------------------------

// The file's bytes, as they are; none when it is missing (silently) or cannot be read
// (then it is noted in `unreadable` and set aside). Only a regular file within the size
// limit is read: a FIFO or a device in its place is unreadable and never waited on, and so
// is a symbolic link (whose target may be a drive that is not there, or the link itself).
std::optional<std::string> AppModel::readStoredFile(const QString& path, const QString& what, QStringList& unreadable) {
    const std::filesystem::path file = toPath(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (!error && std::filesystem::is_regular_file(status)) {
        if (std::optional<std::vector<std::uint8_t>> bytes = files::readAll(file, storedDocumentLimit)) {
            return std::string(bytes->begin(), bytes->end());
        }
    }
    unreadable << what;
    return std::nullopt;
}

namespace {

// Whether the logo file can be drawn; none when there is no file at all.
std::optional<Bitmap> readLogo(const std::filesystem::path& file, bool& unreadable) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    unreadable = false;
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    std::optional<Bitmap> bitmap;
    if (!error && std::filesystem::is_regular_file(status)) bitmap = PhotoImages::thumbnail(file, 600);
    unreadable = !bitmap;
    return bitmap;
}

}  // namespace

void AppModel::load() {
    if (!options_.persist) return;
    QStringList messages;
    // The folders of the storage folder are used only when they are folders of its own: a
    // link there (to the copies, to the storage folder, to a folder of the user's) or any
    // other file is set aside before anything is read, written or swept through it.
    const std::pair<const char*, const char*> folders[] = {
        {"/Report", "report folder"}, {"/Report/Originals", "photo copies folder"}, {"/Report/Thumbnails", "thumbnails folder"}};
    for (const auto& [name, description] : folders) {
        const QString path = root_ + name;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(toPath(path), error);
        if (status.type() == std::filesystem::file_type::not_found || (!error && std::filesystem::is_directory(status))) {
            continue;
        }
        messages << setAside(path, description);
    }
    // Reads a stored JSON file into a value; an undecodable file is set aside and named.
    // `stored` receives the value's own encoding: what the file stands for, so that an
    // unchanged value is never written back.
    auto read = [&](const QString& name, const QString& description, StoredDocument& stored, auto decode) {
        const QString path = storagePath(name);
        QStringList unreadable;
        // The bytes go to the decoder as they are: it refuses text that is not UTF-8.
        std::optional<std::string> text = readStoredFile(path, description, unreadable);
        auto value = text ? decode(*text) : decltype(decode(std::string()))();
        if ((text && !value) || !unreadable.isEmpty()) messages << setAside(path, description);
        // What the file stands for: a value written back unchanged is not written.
        if (value) stored.note(path, json::toJson(*value));
        return value;
    };

    if (auto company = read("company.json", "company profile", storedCompany_,
                            [](const std::string& t) { return json::fromJson<CompanyProfile>(t); })) {
        setCompany(std::move(*company));
    }
    // A logo name that is not one a logo may have, or a folder of another name, is dropped
    // from the profile and nothing is moved: it may be one of the stored files, or the user's.
    if (company_.logoFile) {
        std::error_code error;
        const std::optional<std::filesystem::path> logo = logoFile();
        if (!logo || (*company_.logoFile != "logo.png" &&
                      std::filesystem::is_directory(std::filesystem::symlink_status(*logo, error)))) {
            editCompany([](CompanyProfile& company) { company.logoFile.reset(); });
            messages << QStringLiteral("Couldn't read the stored logo.");
        }
    }
    if (std::optional<std::filesystem::path> logo = logoFile()) {
        bool unreadable = false;
        std::optional<Bitmap> bitmap = readLogo(*logo, unreadable);
        if (unreadable) messages << setAside(QFile::decodeName(QByteArray::fromStdString(logo->native())), "logo");
        setLogo(bitmap ? StoredImage::make(std::move(*bitmap)) : nullptr);
    }
    if (auto templates = read("templates.json", "templates", storedTemplates_, [](const std::string& t) {
            return json::fromJson<std::vector<ReportTemplate>>(t);
        })) {
        setUserTemplates(std::move(*templates));
    }
    std::optional<Report> report = read("Report/report.json", "report", storedReport_,
                                        [](const std::string& t) { return json::fromJson<Report>(t); });
    if (!report) {
        // Nothing to save until something changes: a quit does not write the empty report
        // shown (nor fail to, on a full disk).
        storedReport_.note(storagePath("Report/report.json"), json::toJson(report_));
    }
    // The partial files of the stored documents that a kill during their save left, beside
    // the documents themselves (never beside what a link there names).
    for (const char* name : {"company.json", "templates.json", "logo.png", "journal.json", "Report/report.json"}) {
        files::removeLeftovers(toPath(storagePath(name)), files::AtLink::replace);
    }
    // Before anything new comes in: what a crash left that the journal lists. Copies go
    // only beside a report that was read whole.
    tidyAfterCrash(report ? &*report : nullptr, messages);
    if (!messages.isEmpty()) setError(messages.join(' '));
    // Kept thumbnails whose copy is gone (those just removed among them) go too, before
    // any thumbnail is written again.
    sweepKeptThumbnails();
    if (!report) return;
    report->repair();
    setReport(std::move(*report));
    const std::vector<ReportPhoto> ordered = report_.orderedPhotos();
    // The first photo is shown, and selected in the list like any photo shown.
    if (ordered.empty()) {
        setFocusID(std::nullopt);
    } else {
        setFocusID(ordered.front().id);
        setSelection({ordered.front().id});
    }
    loadThumbnails(report_.photos);
}

namespace {

// The copies (their identifiers, upper-cased) that the reports set aside so far name; none
// when any of them cannot be decoded whole (damaged, cut short, too large, a link, a
// folder, a FIFO): it may name any copy, and every copy it might name is kept.
std::optional<std::set<std::string>> namedBySetAsideReports(const std::filesystem::path& reportFolder) {
    namespace fs = std::filesystem;
    std::set<std::string> named;
    std::error_code error;
    for (fs::directory_iterator it(reportFolder, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with("report.json.unreadable-")) continue;
        std::error_code statusError;
        const fs::file_status status = fs::symlink_status(it->path(), statusError);
        if (statusError || !fs::is_regular_file(status)) return std::nullopt;
        std::optional<std::vector<std::uint8_t>> bytes = files::readAll(it->path(), storedDocumentLimit);
        if (!bytes) return std::nullopt;
        std::optional<Report> report = json::fromJson<Report>(std::string(bytes->begin(), bytes->end()));
        if (!report) return std::nullopt;
        for (const ReportPhoto& photo : report->photos) named.insert(copyStem(photo.file));
    }
    if (error) return std::nullopt;
    return named;
}

}  // namespace

void AppModel::tidyAfterCrash(const Report* report, QStringList& messages) {
    namespace fs = std::filesystem;
    const fs::path journalFile = toPath(storagePath(journalName));
    std::error_code error;
    const fs::file_status status = fs::symlink_status(journalFile, error);
    if (status.type() == fs::file_type::not_found) {
        journalStored_ = StorageJournal{};
        return;
    }
    // Anything but a regular file (a folder, a FIFO, a device, a link) is set aside like
    // the other stored files, so that the next entry can be written.
    if (!error && !fs::is_regular_file(status)) {
        messages << setAside(QFile::decodeName(QByteArray::fromStdString(journalFile.native())), "journal");
        journalStored_.reset();
        return;
    }
    std::optional<StorageJournal> found;
    if (!error) {
        if (std::optional<std::vector<std::uint8_t>> bytes = files::readAll(journalFile, journalLimit)) {
            found = StorageJournal::decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
    }
    // A journal that does not read stands for nothing: nothing is removed, and the next
    // entry replaces it.
    if (!found) return;
    journal_ = *found;
    journalStored_ = *found;

    // Partial files of exports cut short, wherever they went, by the names noted before
    // they were made: never another file of that shape. One whose folder is not there now
    // (a drive that is not plugged in) waits for a later launch.
    std::erase_if(journal_.partials, [](const std::string& partial) {
        std::error_code missing;
        if (!fs::is_directory(fs::path(partial).parent_path(), missing)) return false;
        files::removePartialFile(fs::path(partial));
        return true;
    });

    // Only listed copies are ever removed, and only those proved unneeded: named neither by
    // the report read whole nor by any report set aside, each decoded whole. With none
    // listed, nothing needs reading.
    if (report && !journal_.copies.empty()) {
        // None when a set-aside report does not decode whole: then every listed copy that
        // still exists stays, and stays listed, until such reports are gone or decode.
        const std::optional<std::set<std::string>> mentioned = namedBySetAsideReports(toPath(reportFolder()));
        std::set<std::string> named;
        for (const ReportPhoto& photo : report->photos) named.insert(copyStem(photo.file));
        if (std::optional<CopyFiles> present = copyFilesIn(toPath(originalsFolder()))) {
            std::erase_if(journal_.copies, [&](const std::string& id) {
                if (named.contains(id)) return true;  // saved after all
                auto copies = present->find(id);
                if (copies == present->end()) return true;  // never written, or gone
                if (!mentioned || mentioned->contains(id)) return false;
                for (const fs::path& copy : copies->second) removeCopy(copy);
                return true;
            });
        }
    }
    storeJournal();
}

void AppModel::loadThumbnails(const std::vector<ReportPhoto>& photos) {
    using Entry = std::pair<Uuid, std::filesystem::path>;
    auto entries = std::make_shared<std::vector<Entry>>();
    entries->reserve(photos.size());
    const std::filesystem::path folder = toPath(originalsFolder());
    const std::filesystem::path kept = toPath(thumbnailsFolder());
    // A photo without a plain copy name has no copy to draw: noted at once.
    std::vector<Uuid> withoutCopy;
    for (const ReportPhoto& photo : photos) {
        if (auto file = copyIn(folder, photo)) {
            entries->emplace_back(photo.id, std::move(*file));
        } else {
            withoutCopy.push_back(photo.id);
        }
    }
    noteUnreadable(withoutCopy);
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
                    std::vector<Uuid> failed;
                    for (const Made& m : made) {
                        if (!m.second) failed.push_back(m.first);
                    }
                    std::erase_if(made, [](const Made& m) { return !m.second; });
                    applyThumbs(made);
                    noteUnreadable(failed);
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
