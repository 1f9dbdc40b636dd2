#include "lumograph/base/file_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/scratch_files.h"
#include "support/sync_faults.h"
#include "support/system_call_trace.h"

namespace lumograph {
namespace {

using testing::Bytes;
using testing::TemporaryDirectory;
using testing::writeFile;
namespace fs = std::filesystem;

// The start of a file comes with the file's whole size, also through a link and from a
// file shorter than asked; anything but a regular file is refused at once, a FIFO without
// waiting for a writer.
TEST(FileBytes, ReadStartGivesTheFirstBytesAndTheSize) {
    TemporaryDirectory folder;
    writeFile(folder / "ten", "0123456789");
    EXPECT_EQ(files::readStart(folder / "ten", 4), (files::FileStart{Bytes{'0', '1', '2', '3'}, 10}));
    EXPECT_EQ(files::readStart(folder / "ten", 40), (files::FileStart{Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}, 10}));
    fs::create_symlink(folder / "ten", folder / "link");
    EXPECT_EQ(files::readStart(folder / "link", 1), (files::FileStart{Bytes{'0'}, 10}));
    writeFile(folder / "empty", "");
    EXPECT_EQ(files::readStart(folder / "empty", 4), (files::FileStart{Bytes{}, 0}));

    fs::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const char* name : {"missing", "folder", "fifo"}) EXPECT_FALSE(files::readStart(folder / name, 4)) << name;
}

// A file's content and a folder's entries are flushed, also through a link; a FIFO is
// refused without waiting for a writer, and a missing path says why.
TEST(FileBytes, FlushToDiskTakesFilesAndFoldersOnly) {
    TemporaryDirectory folder;
    writeFile(folder / "copy.jpg", "bytes");
    fs::create_symlink(folder / "copy.jpg", folder / "link");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(files::flushToDisk(folder / "copy.jpg"));
    EXPECT_FALSE(files::flushToDisk(folder / "link"));
    EXPECT_FALSE(files::flushToDisk(folder.path()));
    EXPECT_EQ(files::flushToDisk(folder / "fifo"), std::errc::invalid_argument);
    EXPECT_EQ(files::flushToDisk(folder / "missing"), std::errc::no_such_file_or_directory);
}

// A folder's entries are synced, also through a link to the folder; what is not a folder,
// or is not there, says why.
TEST(FileBytes, SyncFolderTakesFoldersOnly) {
    TemporaryDirectory folder;
    writeFile(folder / "copy.jpg", "bytes");
    fs::create_directory(folder / "Originals");
    fs::create_directory_symlink(folder / "Originals", folder / "link");
    EXPECT_FALSE(files::syncFolder(folder.path()));
    EXPECT_FALSE(files::syncFolder(folder / "link"));
    EXPECT_EQ(files::syncFolder(folder / "copy.jpg"), std::errc::not_a_directory);
    EXPECT_EQ(files::syncFolder(folder / "missing"), std::errc::no_such_file_or_directory);
}

// Every flush of a folder follows one rule: a file system that cannot sync folders
// (EINVAL) is no failure, a failing device is; a file's flush is not touched by the rule.
TEST(FileBytes, EveryFolderFlushFollowsOneRule) {
    TemporaryDirectory folder;
    writeFile(folder / "copy.jpg", "bytes");
    for (const int error : {EINVAL, EIO}) {
        SCOPED_TRACE(error);
        const int expected = error == EINVAL ? 0 : error;
        testing::SyncFaults faults;
        faults.failFolderSyncs(folder.path(), error);
        EXPECT_EQ(files::syncFolder(folder.path()).value(), expected);
        EXPECT_EQ(files::flushToDisk(folder.path()).value(), expected);
        EXPECT_FALSE(files::flushToDisk(folder / "copy.jpg"));
    }
}

// A folder sync whose caller has no one to tell of its failure hands it to the next
// syncFolder() of that folder, by any path, which the system would not tell again; only
// once, and not to another folder.
TEST(FileBytes, AFailureOfASyncWithNoOneToTellGoesToTheNextSync) {
    TemporaryDirectory folder;
    fs::create_directory(folder / "Report");
    fs::create_directory_symlink(folder / "Report", folder / "link");
    {
        testing::SyncFaults faults;
        faults.failFolderSyncs(folder / "Report", EIO, true);
        files::syncFolderHandingOn(folder / "Report");
    }
    EXPECT_FALSE(files::syncFolder(folder.path()));
    EXPECT_EQ(files::syncFolder(folder / "link"), std::errc::io_error);
    EXPECT_FALSE(files::syncFolder(folder / "Report"));
}

// In the copy of this program that the trace test runs under strace: the folder whose
// files it writes.
constexpr const char* tracedFolder = "LUMOGRAPH_TRACED_FOLDER";

// The writes the trace test watches, in `folder`: a new file, a file replaced, a file
// replaced through a link to another folder, and a link replaced by a file.
void writeWatchedFiles(const fs::path& folder) {
    const std::string text = "{}";
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (const char* name : {"a/new.json", "a/replaced.json", "a/through.json"}) {
        files::writeAtomically(folder / name, bytes);
    }
    files::writeAtomically(folder / "a/link.json", bytes, files::AtLink::replace);
}

// A written file's new name reaches the disk: after each rename, the thread that made it
// syncs the folder that holds the new name (that of the file a link names, or the link's
// own when the link itself is replaced).
TEST(FileBytes, WriteAtomicallySyncsTheFolderAfterTheRename) {
    if (const char* folder = std::getenv(tracedFolder)) return writeWatchedFiles(folder);
    switch (testing::tracing()) {
        case testing::Tracing::possible: break;
        case testing::Tracing::missing: FAIL() << "strace is missing: scripts/install-deps installs it";
        case testing::Tracing::forbidden: GTEST_SKIP() << "strace may not trace programs here";
    }
    TemporaryDirectory scratch;
    const fs::path folder = fs::canonical(scratch.path());
    fs::create_directory(folder / "a");
    fs::create_directory(folder / "b");
    writeFile(folder / "a/replaced.json", "old");
    writeFile(folder / "b/target.json", "old");
    fs::create_symlink(folder / "b/target.json", folder / "a/through.json");
    fs::create_symlink(folder / "b/target.json", folder / "a/link.json");

    const std::vector<testing::SystemCall> calls =
        testing::traceSystemCalls(
            {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=FileBytes.WriteAtomicallySyncsTheFolderAfterTheRename"},
            "rename,renameat,renameat2,fsync,fdatasync",
            {std::string(tracedFolder) + "=" + folder.string(), "ASAN_OPTIONS=detect_leaks=0"})
            .value_or(std::vector<testing::SystemCall>{});
    ASSERT_FALSE(calls.empty());
    const std::pair<const char*, const char*> written[] = {
        {"a/new.json", "a"}, {"a/replaced.json", "a"}, {"b/target.json", "b"}, {"a/link.json", "a"}};
    for (const auto& [name, holder] : written) {
        SCOPED_TRACE(name);
        std::size_t rename = 0;
        while (rename < calls.size() &&
               !(calls[rename].name.starts_with("rename") && calls[rename].succeeded() &&
                 calls[rename].strings().size() == 2 && calls[rename].strings()[1] == (folder / name).string())) {
            ++rename;
        }
        ASSERT_LT(rename, calls.size());
        EXPECT_TRUE(testing::syncedAfter(calls, rename, folder / holder));
    }
}

}  // namespace
}  // namespace lumograph
