/*
 * Replaces three C library calls with versions that can fail on demand. A SyncFaults object writes
 * its settings into one shared, locked record; the replacements at the end consult that record,
 * then either set errno and return -1 or pass the call on. fsync() and fdatasync() share
 * syncWith(), while sync_file_range() has a fault of its own and meets the write-back fault only
 * when its flags ask it to wait.
 */
#include "support/sync_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace lumograph::testing {
namespace {

struct Faults {
    std::mutex lock;
    int writeBackError = 0;
    std::uint64_t writeBackSize = 0;
    int rangeError = 0;
    int folderError = 0;
    bool folderOnce = false;
    bool everyFolder = false;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    std::function<void(const std::filesystem::path&)> hook;

    // The size, the folder's identity and the two flags can keep old values, as they are read only
    // while their error code is non-zero.
    void clear() {
        const std::lock_guard<std::mutex> locked(lock);
        writeBackError = 0;
        rangeError = 0;
        folderError = 0;
        hook = nullptr;
    }
};

// Never destroyed: a sync may come from a thread that outlives the tests' statics.
Faults& faults() {
    static Faults* const kept = new Faults;
    return *kept;
}

// RTLD_NEXT looks past this program's own definition. A plain lookup by name could find the
// replacement again and recurse without end.
template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

std::filesystem::path pathOf(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

// The fault a call that waits for write-back of `fd` meets, or 0; calls the hook first.
int faultOfWait(int fd, bool fileSync) {
    struct stat info {};
    // A descriptor that cannot be examined meets no fault here, so the real call gets to report
    // its own error.
    if (::fstat(fd, &info) != 0) return 0;
    const bool file = S_ISREG(info.st_mode);
    const bool folder = S_ISDIR(info.st_mode);
    int fault = 0;
    std::function<void(const std::filesystem::path&)> hook;
    {
        Faults& f = faults();
        const std::lock_guard<std::mutex> locked(f.lock);
        // The fault is used up by the first match. With a size of 1000, syncing a 999-byte file
        // passes, a 1000-byte file then fails, and the next sync of it succeeds.
        if (file && f.writeBackError != 0 && static_cast<std::uint64_t>(info.st_size) >= f.writeBackSize) {
            fault = f.writeBackError;
            f.writeBackError = 0;
        } else if (folder && fileSync && f.folderError != 0 &&
                   (f.everyFolder || (info.st_dev == f.folderDevice && info.st_ino == f.folderInode))) {
            fault = f.folderError;
            if (f.folderOnce) f.folderError = 0;
        }
        // The hook is copied under the lock but called after its release, so it may wait, or set
        // new faults, without blocking syncs on other threads.
        if (fileSync && (file || folder)) hook = f.hook;
    }
    if (hook) hook(pathOf(fd));
    return fault;
}

int syncWith(int fd, int (*call)(int)) {
    if (const int fault = faultOfWait(fd, true)) {
        // errno is set last, after the hook has run, because the hook's own calls could change it.
        // The real sync is not made.
        errno = fault;
        return -1;
    }
    return call(fd);
}

}  // namespace

SyncFaults::SyncFaults() { faults().clear(); }

SyncFaults::~SyncFaults() { faults().clear(); }

void SyncFaults::failWriteBackOnce(int error, std::uint64_t size) {
    const std::lock_guard<std::mutex> locked(faults().lock);
    faults().writeBackError = error;
    faults().writeBackSize = size;
}

void SyncFaults::failRangeSyncs(int error) {
    const std::lock_guard<std::mutex> locked(faults().lock);
    faults().rangeError = error;
}

void SyncFaults::failFolderSyncs(const std::filesystem::path& folder, int error, bool once) {
    struct stat info {};
    // The folder is remembered by device and inode, which is why another path to it matches too.
    // If it cannot be examined, the faults stay as they were.
    if (!folder.empty() && ::stat(folder.c_str(), &info) != 0) return;
    const std::lock_guard<std::mutex> locked(faults().lock);
    faults().everyFolder = folder.empty();
    faults().folderError = error;
    faults().folderOnce = once;
    faults().folderDevice = info.st_dev;
    faults().folderInode = info.st_ino;
}

void SyncFaults::beforeSync(std::function<void(const std::filesystem::path&)> hook) {
    const std::lock_guard<std::mutex> locked(faults().lock);
    faults().hook = std::move(hook);
}

}  // namespace lumograph::testing

// The C library's functions, as this program sees them.

extern "C" int fsync(int fd) {
    static const auto call = lumograph::testing::real<int (*)(int)>("fsync");
    return lumograph::testing::syncWith(fd, call);
}

extern "C" int fdatasync(int fd) {
    static const auto call = lumograph::testing::real<int (*)(int)>("fdatasync");
    return lumograph::testing::syncWith(fd, call);
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
    using lumograph::testing::faults;
    int fault = 0;
    {
        const std::lock_guard<std::mutex> locked(faults().lock);
        fault = faults().rangeError;
    }
    // Without a wait flag the call only starts or requests writing, so a write-back error is left
    // for a later call that waits.
    if (fault == 0 && (flags & (SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WAIT_AFTER)) != 0) {
        fault = lumograph::testing::faultOfWait(fd, false);
    }
    if (fault != 0) {
        errno = fault;
        return -1;
    }
    static const auto call = lumograph::testing::real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    return call(fd, offset, count, flags);
}
