#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace lumograph {

// A new file written beside its destination under a temporary, hidden name
// (".<name>.<8 hex digits>.part"), and moved over the destination by
// replaceDestination(). Until then the destination is untouched; if the object goes away
// before that, the temporary file is closed and removed. The new file gets the usual
// permissions of a created file (0666 less the umask), like any file the user saves.
//
// A destination that is a symbolic link stays one: the file it names (through any chain
// of links) is the one replaced, and the temporary file is made beside that file. Unless
// the writer is made with `Links::replace`: then the link itself is replaced by the file.
//
// When the process is killed or the machine stops during a write, the destination keeps
// its old content (the new one once replaceDestination() has succeeded), and the temporary
// file stays behind. The next create() for the same destination removes such leftovers: a
// writer holds an advisory lock (flock) on its temporary file until the file has its
// final name, so any file of that destination that can be locked has no living writer.
// On a file system without such locks leftovers stay, and writing works as ever.
//
// While bytes are appended, the disk is asked to write them a step at a time, and the step
// before is waited for: no more than flushLag bytes wait in memory, so that finish() is
// quick however large the file, and a writer's progress follows what reaches the disk
// rather than racing ahead of it and then sitting in one long flush. The system reports a
// failed write-back once, to the first call that waits for it: a failure met by such a wait
// is kept, append() returns it from then on and finish() fails with it, so that a file
// whose early bytes never reached the disk is never moved into place.
//
// One thread at a time; move-only. Several writers, in one process or many, may write
// the same destination at once; the last rename wins.
class ReplacementFile {
public:
    // What a destination that is a symbolic link has replaced: the file it names, or the
    // link itself.
    enum class Links { follow, replace };

    // The bytes that are handed to the disk together; at most two such steps wait to be
    // flushed.
    static constexpr std::uint64_t flushStep = std::uint64_t{16} << 20;
    static constexpr std::uint64_t flushLag = 2 * flushStep;

    // None when no file can be created in the destination's folder; `failure`, when given,
    // then holds the system's reason, or nothing when there is none (a loop of links).
    // With a `temporary` name (from temporaryFor()) the file is made under exactly that
    // name and nothing else is touched; without one, a random name is picked and the
    // leftovers of the destination are removed first.
    static std::optional<ReplacementFile> create(const std::filesystem::path& destination,
                                                 Links links = Links::follow, std::error_code* failure = nullptr,
                                                 const std::filesystem::path& temporary = {});
    // A new temporary name for a writer of this destination, in the folder it would be
    // made in, so that the caller can note it before the file exists; none for a loop of
    // links or a link that cannot be read.
    static std::optional<std::filesystem::path> temporaryFor(const std::filesystem::path& destination,
                                                             Links links = Links::follow);
    // Removes the temporary files that writers of this destination (following its links,
    // unless `links` is Links::replace) left when they were killed, those that no living
    // writer holds. Returns how many went.
    static std::size_t removeLeftovers(const std::filesystem::path& destination, Links links = Links::follow);
    // Removes one temporary file a killed writer left: only a regular file with a
    // temporary file's name that no living writer holds. Returns whether it went.
    static bool removeLeftover(const std::filesystem::path& temporary);

    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    // Gives the new file these permission bits (it starts with 0666 less the umask).
    std::error_code setPermissions(unsigned mode);
    // Appends all the bytes at the end of what was appended so far. Fails, writing nothing
    // more, once the disk has reported that bytes appended earlier could not be written.
    std::error_code append(const void* bytes, std::size_t count);
    // Overwrites bytes already appended, at `offset`; the end stays where it is.
    std::error_code overwrite(const void* bytes, std::size_t count, std::uint64_t offset);
    // The number of bytes appended so far.
    std::uint64_t size() const { return size_; }

    // Flushes the file to the disk: the last step that may find a write error (a full
    // disk, a failing device); a write-back failure met while appending fails it too.
    // Nothing can be written after it. On failure the temporary file is removed.
    std::error_code finish();
    // Moves the finished file over the destination, then syncs the destination's folder so
    // that the move reaches the disk. When the move fails the temporary file is removed and
    // the destination keeps what it held; when only the sync fails the destination holds
    // the new file, which a power cut may still undo, and the failure is returned:
    // inPlace() tells the two apart.
    std::error_code replaceDestination();
    // Whether the new file has taken the destination's name: true once replaceDestination()
    // has moved it, even when the folder's sync then failed.
    bool inPlace() const { return inPlace_; }

private:
    ReplacementFile(int fd, std::filesystem::path temporary, std::filesystem::path destination)
        : fd_(fd), temporary_(std::move(temporary)), destination_(std::move(destination)) {}
    void discard();
    // Hands the steps appended since the last call to the disk, waiting for the step before.
    void flushBehind();

    int fd_ = -1;
    std::filesystem::path temporary_;
    std::filesystem::path destination_;
    std::uint64_t size_ = 0;
    std::uint64_t stepsHanded_ = 0;  // the steps the disk was asked to write
    std::error_code writeBackFailure_;  // the first failure a wait for write-back reported
    bool finished_ = false;
    bool inPlace_ = false;
};

}  // namespace lumograph
