#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

// Whole files read and written with every failure seen: reads take regular files only and
// never wait on a FIFO or a device; writes check that every byte reached the file.
//
// Threads: every function may run on any thread at once. None keeps state, but for the
// folder-sync failures that syncFolderHandingOn() leaves for syncFolder(), shared by all
// threads of the process.
namespace lumograph::files {

// Whether the path names a regular file (or a link to one). Looks, never opens.
bool isRegularFile(const std::filesystem::path& file);

// The whole content of a regular file (or a link to one); none when it is anything else,
// holds more than `maxBytes`, or cannot be read.
std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& file,
                                                 std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// The first bytes of a file and its whole size.
struct FileStart {
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;

    friend bool operator==(const FileStart&, const FileStart&) = default;
};

// The first `count` bytes of a regular file (or a link to one; all of them when it is
// shorter) and its size; none when it is anything else or cannot be read.
std::optional<FileStart> readStart(const std::filesystem::path& file, std::size_t count);

// What a write does with a `file` that is a symbolic link: write the file it names, or
// replace the link itself by a regular file.
enum class AtLink { writeThrough, replace };

// Writes the bytes as the whole new content of `file`, atomically: they go to a new file
// beside it, reach the disk, and only then is it renamed over `file`, whose folder is then
// synced so that the new name reaches the disk too. An existing file's permission bits are
// kept. On failure `file` holds what it held before, nothing new stays, and the reason is
// returned; except when only the folder's sync fails: then `file` holds the new bytes, but
// a power cut may still bring the old ones back, and the failure is returned all the same.
std::error_code writeAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                                AtLink atLink = AtLink::writeThrough);

// Removes the hidden partial files (".<name>.<8 hex digits>.part") that writers of
// `destination` left beside it when they were killed, never one a living writer still
// holds; with AtLink::replace, those beside a link itself rather than beside the file it
// names. Returns how many went.
std::size_t removeLeftovers(const std::filesystem::path& destination, AtLink atLink = AtLink::writeThrough);

// A new name for the partial file of a writer of `destination` (beside the file a link
// there names), so that it can be noted before the writer makes it; none for a loop of
// links.
std::optional<std::filesystem::path> partialFileFor(const std::filesystem::path& destination);

// Removes one partial file a killed writer left: a regular file with a partial file's
// name that no living writer holds, never anything else. Returns whether it went.
bool removePartialFile(const std::filesystem::path& partial);

// Replaces an existing regular file's content as a whole (as writeAtomically()); false,
// the file untouched, when there is no such file or the write fails.
bool replaceContent(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Why making a new file failed: reading its source, or writing the new file.
struct CopyError {
    bool writing = false;
    std::error_code error;
};

// Writes the bytes to a new file, which must not exist yet. On failure nothing of the new
// file stays (an existing file there is never touched) and the reason is returned.
std::optional<CopyError> writeNewFile(const std::filesystem::path& destination, std::span<const std::uint8_t> bytes);

// Flushes a regular file's content, or a folder's entries (the names made and removed in
// it), to the disk; links are followed. A folder is flushed as syncFolder() does it, by the
// same rule. The system's reason when it could not be, or when the path names anything
// else.
std::error_code flushToDisk(const std::filesystem::path& path);

// Flushes a folder's entries (the names made, renamed and removed in it) to the disk, so
// that a name given there outlasts a power cut: opened as a folder (a link to one is
// followed) and synced. A folder this user may not read, or one on a file system that
// cannot sync folders, is left as it is and is no failure: nothing can be done about
// either. The system's reason for any other failure (a failing device, a folder gone), or
// the failure an earlier syncFolderHandingOn() of the same folder met.
std::error_code syncFolder(const std::filesystem::path& folder);

// Syncs a folder as syncFolder() does, for a caller that has no one to tell of a failure
// (a folder made in passing). The system reports a failed write-back once, to the first
// sync that waits for it: the failure is kept, and the next syncFolder() of the same folder
// in this process returns it, so that the save that next relies on the folder is not told
// it reached the disk.
void syncFolderHandingOn(const std::filesystem::path& folder);

// Copies a regular file (or the one a link names) to a new file, as writeNewFile().
std::optional<CopyError> copyToNewFile(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace lumograph::files
