#include "lumograph/base/file_bytes.h"

#include "base/file_descriptor.h"
#include "base/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace lumograph::files {
namespace {

std::error_code lastError() { return {errno != 0 ? errno : EIO, std::system_category()}; }

// The source opened for reading when it is a regular file. O_NONBLOCK: opening a FIFO
// must not wait for a writer (it is refused once open); reads of a regular file ignore it.
std::optional<FileDescriptor> openRegular(const std::filesystem::path& file, std::error_code& error) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        error = lastError();
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = lastError();
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    return fd;
}

// A new file made by `fill`, which returns the first failure; on failure it is removed.
template <class Fill>
std::optional<CopyError> makeNewFile(const std::filesystem::path& destination, Fill fill) {
    const int created = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (created < 0) return CopyError{true, lastError()};
    std::optional<CopyError> failure = fill(created);
    // A full disk may only show when the file is closed.
    if (::close(created) != 0 && !failure) failure = CopyError{true, lastError()};
    if (failure) ::unlink(destination.c_str());
    return failure;
}

// A folder as the system knows it, whatever path names it.
using FolderKey = std::pair<dev_t, ino_t>;

// The failures that syncs made by syncFolderHandingOn() found, by folder, until the next
// syncFolder() of that folder tells them.
struct HandedOn {
    std::mutex lock;
    std::map<FolderKey, std::error_code> failures;
};

// Never destroyed: a worker may still sync a folder while the process exits.
HandedOn& handedOn() {
    static HandedOn* const kept = new HandedOn;
    return *kept;
}

// Syncs a folder by the rule every folder sync follows: a folder this user may not read,
// or one on a file system that cannot sync folders, is left as it is and is no failure.
// `key` gets the folder when it could be opened.
std::error_code syncByTheRule(const std::filesystem::path& folder, std::optional<FolderKey>& key) {
    int opened = -1;
    do {
        opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        // A folder the user may write and not read (a drop box) cannot be opened to sync.
        if (errno == EACCES) return {};
        return lastError();
    }
    const FileDescriptor fd(opened);
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0) key = FolderKey{info.st_dev, info.st_ino};
    while (::fsync(fd.get()) != 0) {
        if (errno == EINTR) continue;
        // EINVAL: a file system that cannot sync folders (some network and FUSE ones).
        if (errno == EINVAL) return {};
        return lastError();
    }
    return {};
}

}  // namespace

bool isRegularFile(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& file, std::uint64_t maxBytes) {
    std::error_code error;
    std::optional<FileDescriptor> fd = openRegular(file, error);
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (static_cast<std::uint64_t>(got) > maxBytes - bytes.size()) return std::nullopt;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

std::optional<FileStart> readStart(const std::filesystem::path& file, std::size_t count) {
    std::error_code error;
    std::optional<FileDescriptor> fd = openRegular(file, error);
    struct stat info {};
    if (!fd || ::fstat(fd->get(), &info) != 0) return std::nullopt;
    FileStart start;
    start.size = static_cast<std::uint64_t>(info.st_size);
    start.bytes.resize(count);
    std::size_t have = 0;
    while (have < count) {
        const ssize_t got = ::read(fd->get(), start.bytes.data() + have, count - have);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    start.bytes.resize(have);
    return start;
}

std::error_code writeAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                                AtLink atLink) {
    const bool follow = atLink == AtLink::writeThrough;
    struct stat existing {};
    const bool exists =
        (follow ? ::stat(file.c_str(), &existing) : ::lstat(file.c_str(), &existing)) == 0 && S_ISREG(existing.st_mode);
    std::error_code failure;
    std::optional<ReplacementFile> replacement = ReplacementFile::create(
        file, follow ? ReplacementFile::Links::follow : ReplacementFile::Links::replace, &failure);
    // A failure the system gives no reason for is still one.
    if (!replacement) return failure ? failure : std::error_code(EIO, std::system_category());
    if (exists) {
        if (std::error_code error = replacement->setPermissions(existing.st_mode & 07777)) return error;
    }
    if (std::error_code error = replacement->append(bytes.data(), bytes.size())) return error;
    if (std::error_code error = replacement->finish()) return error;
    return replacement->replaceDestination();
}

std::size_t removeLeftovers(const std::filesystem::path& destination, AtLink atLink) {
    return ReplacementFile::removeLeftovers(
        destination, atLink == AtLink::writeThrough ? ReplacementFile::Links::follow : ReplacementFile::Links::replace);
}

std::optional<std::filesystem::path> partialFileFor(const std::filesystem::path& destination) {
    return ReplacementFile::temporaryFor(destination);
}

bool removePartialFile(const std::filesystem::path& partial) { return ReplacementFile::removeLeftover(partial); }

bool replaceContent(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return !writeAtomically(file, bytes);
}

std::optional<CopyError> writeNewFile(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes) {
    return makeNewFile(destination, [&](int fd) -> std::optional<CopyError> {
        std::uint64_t written = 0;
        if (std::error_code error = writeAll(fd, bytes.data(), bytes.size(), written)) return CopyError{true, error};
        return std::nullopt;
    });
}

std::error_code flushToDisk(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        const std::error_code error = lastError();
        struct stat info {};
        if (error.value() == EACCES && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return syncFolder(path);
        }
        return error;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    if (S_ISDIR(info.st_mode)) return syncFolder(path);
    if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR) return lastError();
    }
    return {};
}

std::error_code syncFolder(const std::filesystem::path& folder) {
    std::optional<FolderKey> key;
    std::error_code failure = syncByTheRule(folder, key);
    if (!key) return failure;
    HandedOn& kept = handedOn();
    const std::lock_guard<std::mutex> lock(kept.lock);
    const auto handed = kept.failures.find(*key);
    if (handed == kept.failures.end()) return failure;
    if (!failure) failure = handed->second;
    kept.failures.erase(handed);
    return failure;
}

void syncFolderHandingOn(const std::filesystem::path& folder) {
    std::optional<FolderKey> key;
    const std::error_code failure = syncByTheRule(folder, key);
    if (!failure || !key) return;
    HandedOn& kept = handedOn();
    const std::lock_guard<std::mutex> lock(kept.lock);
    kept.failures.emplace(*key, failure);
}

std::optional<CopyError> copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::error_code error;
    std::optional<FileDescriptor> from = openRegular(source, error);
    if (!from) return CopyError{false, error};
    return makeNewFile(destination, [&](int fd) -> std::optional<CopyError> {
        std::vector<std::uint8_t> buffer(1 << 20);
        std::uint64_t written = 0;
        for (;;) {
            const ssize_t got = ::read(from->get(), buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                return CopyError{false, lastError()};
            }
            if (got == 0) {
                // The copy starts on its way to the disk now, so that a flush made once the
                // caller is done with it has little left to wait for.
                ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
                return std::nullopt;
            }
            if (std::error_code failed = writeAll(fd, buffer.data(), static_cast<std::size_t>(got), written)) {
                return CopyError{true, failed};
            }
        }
    });
}

}  // namespace lumograph::files
