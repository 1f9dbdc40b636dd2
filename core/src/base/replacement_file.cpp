#include "base/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "base/file_descriptor.h"
#include "lumograph/base/file_bytes.h"
#include "lumograph/base/uuid.h"
#include "lumograph/text/character_prefix.h"

namespace lumograph {
namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

// The start of the temporary names of a destination: "." and the name, within the 255
// bytes a name may have.
std::string temporaryStem(const std::filesystem::path& destination) {
    std::string stem(".");
    stem.append(text::prefixWithinBytes(destination.filename().string(), 200)).append(".");
    return stem;
}

// "<stem><8 random hex digits>.part".
std::string temporaryName(const std::filesystem::path& destination) {
    return temporaryStem(destination) + Uuid::random().toString().substr(0, 8) + ".part";
}

bool isTemporaryName(std::string_view name, std::string_view stem) {
    constexpr std::string_view suffix = ".part";
    if (name.size() != stem.size() + 8 + suffix.size() || !name.starts_with(stem) || !name.ends_with(suffix)) {
        return false;
    }
    for (char c : name.substr(stem.size(), 8)) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The file a destination names, through any symbolic links (a link's relative text is
// read from the link's folder); the last one need not exist. None for a loop, or for a
// link that cannot be read (`error` then holds why).
std::optional<std::filesystem::path> resolvedLinks(std::filesystem::path path, std::error_code& error) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::filesystem::path text = std::filesystem::read_symlink(path, error);
        if (error) return std::nullopt;
        path = text.is_absolute() ? text : path.parent_path() / text;
    }
    return std::nullopt;
}

// Removes the temporary files a killed writer of the same destination left in `folder`.
// A writer holds a lock on its file for as long as it lives, so a file that can be locked
// belongs to no one.
std::size_t removeStaleFiles(const std::filesystem::path& folder, const std::string& stem) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTemporaryName(entry->d_name, stem)) continue;
        const int fd = ::openat(::dirfd(directory), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // Only a regular file is ever one of ours.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(::dirfd(directory), entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(directory);
    return removed;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

std::optional<ReplacementFile> ReplacementFile::create(const std::filesystem::path& destination, Links links,
                                                       std::error_code* failure,
                                                       const std::filesystem::path& given) {
    auto failed = [failure](std::error_code error) -> std::optional<ReplacementFile> {
        if (failure != nullptr) *failure = error;
        return std::nullopt;
    };
    // Through a symbolic link the file it names is replaced, not the link, unless asked.
    std::error_code linkError;
    const std::optional<std::filesystem::path> target =
        links == Links::follow ? resolvedLinks(destination, linkError) : std::optional(destination);
    if (!target) return failed(linkError);
    const std::filesystem::path folder = folderOf(*target);
    // A writer given its name touches no other file: the caller removes what it noted.
    if (given.empty()) removeStaleFiles(folder, temporaryStem(*target));
    // A clash with another writer's temporary name is astronomically unlikely; a few
    // tries cover it anyway. A given name is tried once.
    std::error_code clash;
    for (int attempt = 0; attempt < (given.empty() ? 4 : 1); ++attempt) {
        std::filesystem::path temporary = given.empty() ? folder / temporaryName(*target) : given;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return failed(lastError());
            clash = lastError();
            continue;
        }
        // Locked for the life of the writer. Another writer's clean-up may have removed
        // the file before it was locked: then it has no name left, and a new one is made.
        // A file system without locks lets no clean-up lock the file either, so there the
        // file is written unlocked and never taken for a stale one.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const std::error_code error = lastError();
            ::close(fd);
            ::unlink(temporary.c_str());
            return failed(error);
        }
        if (info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        return ReplacementFile(fd, std::move(temporary), *target);
    }
    return failed(clash);
}

std::optional<std::filesystem::path> ReplacementFile::temporaryFor(const std::filesystem::path& destination,
                                                                   Links links) {
    std::error_code error;
    const std::optional<std::filesystem::path> target =
        links == Links::follow ? resolvedLinks(destination, error) : std::optional(destination);
    if (!target) return std::nullopt;
    return folderOf(*target) / temporaryName(*target);
}

std::size_t ReplacementFile::removeLeftovers(const std::filesystem::path& destination, Links links) {
    std::error_code error;
    const std::optional<std::filesystem::path> target =
        links == Links::follow ? resolvedLinks(destination, error) : std::optional(destination);
    if (!target) return 0;
    return removeStaleFiles(folderOf(*target), temporaryStem(*target));
}

bool ReplacementFile::removeLeftover(const std::filesystem::path& temporary) {
    const std::string name = temporary.filename().string();
    // ".<name>.<8 hex digits>.part", whatever the destination's name.
    constexpr std::size_t tail = 1 + 8 + 5;
    if (name.size() < 2 + tail || name[0] != '.') return false;
    const std::string stem = name.substr(0, name.size() - 8 - 5);
    if (!stem.ends_with('.') || !isTemporaryName(name, stem)) return false;
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::unlink(temporary.c_str()) == 0;
    ::close(fd);
    return removed;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(other.fd_),
      temporary_(std::move(other.temporary_)),
      destination_(std::move(other.destination_)),
      size_(other.size_),
      stepsHanded_(other.stepsHanded_),
      writeBackFailure_(other.writeBackFailure_),
      finished_(other.finished_),
      inPlace_(other.inPlace_) {
    other.fd_ = -1;
    other.temporary_.clear();
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::error_code ReplacementFile::setPermissions(unsigned mode) {
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return lastError();
    return {};
}

std::error_code ReplacementFile::append(const void* bytes, std::size_t count) {
    if (finished_) return std::make_error_code(std::errc::bad_file_descriptor);
    // The file can no longer be whole: a long write stops at once rather than at its end.
    if (writeBackFailure_) return writeBackFailure_;
    if (std::error_code error = writeAll(fd_, bytes, count, size_)) return error;
    flushBehind();
    return writeBackFailure_;
}

void ReplacementFile::flushBehind() {
    // Starting a step's write waits for nothing, and its failures come back to the waits;
    // a file system that cannot do this (it is only advice) simply flushes everything in
    // finish(). A wait takes the system's one report of a failed write-back: kept, as a
    // later fsync() would no longer see it.
    for (; (stepsHanded_ + 1) * flushStep <= size_; ++stepsHanded_) {
        const auto start = static_cast<off64_t>(stepsHanded_ * flushStep);
        ::sync_file_range(fd_, start, static_cast<off64_t>(flushStep), SYNC_FILE_RANGE_WRITE);
        if (stepsHanded_ == 0) continue;
        int waited = 0;
        do {
            waited = ::sync_file_range(fd_, start - static_cast<off64_t>(flushStep), static_cast<off64_t>(flushStep),
                                       SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        } while (waited != 0 && errno == EINTR);
        // EINVAL, ENOSYS, ESPIPE: no such call on this file system, which is no failure.
        if (waited != 0 && errno != EINVAL && errno != ENOSYS && errno != ESPIPE && !writeBackFailure_) {
            writeBackFailure_ = lastError();
        }
    }
}

std::error_code ReplacementFile::overwrite(const void* bytes, std::size_t count, std::uint64_t offset) {
    if (finished_) return std::make_error_code(std::errc::bad_file_descriptor);
    if (offset > size_ || count > size_ - offset) return std::make_error_code(std::errc::invalid_argument);
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        p += written;
        count -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return {};
}

std::error_code ReplacementFile::finish() {
    // Flushed before the rename, so that a crash never leaves the destination holding a
    // name with no data behind it.
    if (finished_) return std::make_error_code(std::errc::bad_file_descriptor);
    if (writeBackFailure_) {
        discard();
        return writeBackFailure_;
    }
    if (::fsync(fd_) != 0) {
        std::error_code error = lastError();
        discard();
        return error;
    }
    // The file stays open, and so locked, until it has its final name.
    finished_ = true;
    return {};
}

std::error_code ReplacementFile::replaceDestination() {
    if (!finished_ || temporary_.empty()) {
        discard();
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        // Read before the clean-up, which may set errno again.
        const std::error_code error = lastError();
        discard();
        return error;
    }
    temporary_.clear();
    inPlace_ = true;
    discard();
    // The rename lives in the folder's entries, which only a sync of the folder itself
    // takes to the disk: without it a power cut may bring the old file back beside other
    // files written later.
    return files::syncFolder(folderOf(destination_));
}

}  // namespace lumograph
