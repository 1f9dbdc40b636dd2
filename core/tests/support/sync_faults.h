#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

// Faults in the calls that wait for write-back (fsync, fdatasync, sync_file_range) that this
// program makes, for tests of what a failing disk, or a file system without some of those
// calls, makes the program say. sync_faults.cpp defines those three functions, so that in a
// test program that uses this class every such call goes through it, from any thread and
// any library; without a fault each is passed on to the C library unchanged.
//
// One object at a time. Set the faults before the work that is to meet them starts, and
// let the object go once that work has ended: it clears every fault.
namespace lumograph::testing {

class SyncFaults {
public:
    SyncFaults();
    ~SyncFaults();
    SyncFaults(const SyncFaults&) = delete;
    SyncFaults& operator=(const SyncFaults&) = delete;

    // The first call that waits for write-back of a regular file of at least `size` bytes
    // fails with `error`, as the system reports a failed write-back once; later calls
    // succeed.
    void failWriteBackOnce(int error, std::uint64_t size);
    // Every sync_file_range() fails with `error` (a file system without that call).
    void failRangeSyncs(int error);
    // fsync() and fdatasync() of this folder (by any path), or of every folder when it is
    // empty, fail with `error`: every one, or only the first.
    void failFolderSyncs(const std::filesystem::path& folder, int error, bool once = false);
    // Called on the syncing thread before each fsync() or fdatasync() of a regular file or a
    // folder, with its path; it may wait, so that a test can act while a sync is under way.
    void beforeSync(std::function<void(const std::filesystem::path&)> hook);
};

}  // namespace lumograph::testing
