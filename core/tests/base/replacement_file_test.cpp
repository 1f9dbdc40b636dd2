#include "base/replacement_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lumograph/base/file_bytes.h"
#include "support/scratch_files.h"
#include "support/sync_faults.h"

namespace lumograph {
namespace {

using testing::TemporaryDirectory;
using testing::readText;
using testing::writeFile;
namespace fs = std::filesystem;

bool writeWhole(const fs::path& destination, std::string_view text) {
    std::optional<ReplacementFile> file = ReplacementFile::create(destination);
    return file && !file->append(text.data(), text.size()) && !file->finish() && !file->replaceDestination();
}

std::size_t partFiles(const TemporaryDirectory& folder) {
    std::size_t count = 0;
    for (const std::string& name : folder.names()) count += name.ends_with(".part") ? 1 : 0;
    return count;
}

// A symbolic link at the destination stays a link: the file it names (through any chain
// of links, relative or absolute, even one that does not exist yet) gets the content.
TEST(ReplacementFile, WritesThroughSymbolicLinks) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link name -> link text
        std::string target;                                      // the file that must change
        bool targetExists;
    };
    TemporaryDirectory folder;
    fs::create_directory(folder / "real");
    const std::vector<Case> cases = {
        {"relative", {{"a.pdf", "real/a.pdf"}}, "real/a.pdf", true},
        {"absolute", {{"b.pdf", (folder / "real" / "b.pdf").string()}}, "real/b.pdf", true},
        {"chain", {{"c.pdf", "c2.pdf"}, {"c2.pdf", "real/c.pdf"}}, "real/c.pdf", true},
        {"into a folder, relative to it", {{"real/d.pdf", "../d-target.pdf"}}, "d-target.pdf", true},
        {"dangling", {{"e.pdf", "real/e.pdf"}}, "real/e.pdf", false},
    };
    for (const Case& c : cases) {
        if (c.targetExists) writeFile(folder / c.target, "old");
        for (const auto& [link, text] : c.links) fs::create_symlink(text, folder / link);
        const fs::path destination = folder / c.links.front().first;
        ASSERT_TRUE(writeWhole(destination, "new")) << c.what;
        for (const auto& [link, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder / link)) << c.what << ": " << link;
            EXPECT_EQ(fs::read_symlink(folder / link).string(), text) << c.what;
        }
        EXPECT_EQ(readText(folder / c.target), "new") << c.what;
        EXPECT_EQ(readText(destination), "new") << c.what;
    }
    EXPECT_EQ(partFiles(folder), 0U);

    // A loop of links cannot be written and is left as it is.
    fs::create_symlink("loop2", folder / "loop1");
    fs::create_symlink("loop1", folder / "loop2");
    EXPECT_FALSE(writeWhole(folder / "loop1", "new"));
    EXPECT_TRUE(fs::is_symlink(folder / "loop1"));
}

// A writer killed before it finished leaves its hidden temporary file; the next write of
// the same destination removes it, but never the file of a writer still at work, nor
// files of other destinations.
TEST(ReplacementFile, NextWriteRemovesFilesOfKilledWriters) {
    TemporaryDirectory folder;
    const fs::path destination = folder / "report.pdf";
    for (int killed = 0; killed < 2; ++killed) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::optional<ReplacementFile> file = ReplacementFile::create(destination);
            if (file) file->append("partial", 7);
            ::kill(::getpid(), SIGKILL);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // The second writer already removed the file of the first.
    ASSERT_EQ(partFiles(folder), 1U);

    writeFile(folder / ".report.pdf.notes.part", "not ours");
    writeFile(folder / ".other.pdf.0123abcd.part", "another destination");
    std::optional<ReplacementFile> working = ReplacementFile::create(destination);
    ASSERT_TRUE(working);
    ASSERT_FALSE(working->append("second", 6));

    ASSERT_TRUE(writeWhole(destination, "first"));
    EXPECT_EQ(readText(destination), "first");
    // Left: the working writer's file and the two that are not stale files of this destination.
    EXPECT_EQ(partFiles(folder), 3U);
    EXPECT_TRUE(fs::exists(folder / ".report.pdf.notes.part"));
    EXPECT_TRUE(fs::exists(folder / ".other.pdf.0123abcd.part"));

    ASSERT_FALSE(working->finish());
    ASSERT_FALSE(working->replaceDestination());
    EXPECT_EQ(readText(destination), "second");
    EXPECT_EQ(partFiles(folder), 2U);
}

// A writer given its name (noted beforehand) writes under exactly that name and removes
// no file of another writer, stale or not; only that name is then removed as a leftover,
// and only while no writer holds it. A name of another shape, or anything but a regular
// file, is never removed.
TEST(ReplacementFile, AGivenNameIsTheOnlyFileItTouches) {
    TemporaryDirectory folder;
    const fs::path destination = folder / "report.pdf";
    fs::create_symlink(folder / "target.pdf", folder / "linked.pdf");
    const std::optional<fs::path> linked = ReplacementFile::temporaryFor(folder / "linked.pdf");
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->filename().string().starts_with(".target.pdf.")) << *linked;

    writeFile(folder / ".report.pdf.0123abcd.part", "another program's");
    const std::optional<fs::path> name = ReplacementFile::temporaryFor(destination);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->parent_path(), folder.path());
    {
        std::optional<ReplacementFile> file = ReplacementFile::create(destination, ReplacementFile::Links::follow, nullptr, *name);
        ASSERT_TRUE(file);
        ASSERT_FALSE(file->append("new", 3));
        EXPECT_TRUE(fs::exists(*name));
        EXPECT_EQ(readText(folder / ".report.pdf.0123abcd.part"), "another program's");
        // Held by its writer: not a leftover.
        EXPECT_FALSE(ReplacementFile::removeLeftover(*name));
        // The name is taken: a second writer given it fails instead of touching it.
        EXPECT_FALSE(ReplacementFile::create(destination, ReplacementFile::Links::follow, nullptr, *name));
        ASSERT_FALSE(file->finish());
        ASSERT_FALSE(file->replaceDestination());
    }
    EXPECT_EQ(readText(destination), "new");
    EXPECT_EQ(readText(folder / ".report.pdf.0123abcd.part"), "another program's");

    writeFile(*name, "left by a kill");
    EXPECT_TRUE(ReplacementFile::removeLeftover(*name));
    EXPECT_FALSE(fs::exists(*name));
    writeFile(folder / "report.pdf.0123abcd.part", "not hidden");
    writeFile(folder / ".report.pdf.0123abcg.part", "not hex");
    fs::create_directories(folder / ".report.pdf.89abcdef.part");
    fs::create_symlink(destination, folder / ".report.pdf.fedcba98.part");
    for (const char* other : {"report.pdf", "report.pdf.0123abcd.part", ".report.pdf.0123abcg.part",
                              ".report.pdf.89abcdef.part", ".report.pdf.fedcba98.part"}) {
        EXPECT_FALSE(ReplacementFile::removeLeftover(folder / other)) << other;
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / other))) << other;
    }
}

// A writer that cannot be made, or cannot move its file, says the system's reason (read
// before its clean-up); a loop of links has none to give.
TEST(ReplacementFile, FailuresSayTheSystemsReason) {
    TemporaryDirectory folder;
    std::error_code failure;
    EXPECT_FALSE(ReplacementFile::create(folder / "missing" / "a.pdf", ReplacementFile::Links::follow, &failure));
    EXPECT_EQ(failure, std::errc::no_such_file_or_directory);

    fs::create_symlink("loop.pdf", folder / "loop.pdf");
    failure = std::make_error_code(std::errc::io_error);
    EXPECT_FALSE(ReplacementFile::create(folder / "loop.pdf", ReplacementFile::Links::follow, &failure));
    EXPECT_FALSE(failure);

    fs::create_directory(folder / "taken.pdf");
    writeFile(folder / "taken.pdf" / "inside", "x");
    std::optional<ReplacementFile> file = ReplacementFile::create(folder / "taken.pdf");
    ASSERT_TRUE(file);
    ASSERT_FALSE(file->finish());
    EXPECT_EQ(file->replaceDestination(), std::errc::is_a_directory);
    EXPECT_EQ(partFiles(folder), 0U);
}

// A write-back failure the disk reports to a wait while a large file is appended (once,
// so that the final fsync() succeeds) fails the file: the earlier file stays and no partial
// file is left. A file system without sync_file_range() is no failure.
TEST(ReplacementFile, AWriteBackFailureMetWhileAppendingFailsTheFile) {
    struct Case {
        const char* what;
        bool onceOnWait;  // else every sync_file_range() fails
        int error;
        int expected;  // 0: the file is written
    };
    const std::vector<Case> cases = {
        {"a failing device", true, EIO, EIO},
        {"a share over its quota", true, ENOSPC, ENOSPC},
        {"no such call", false, EINVAL, 0},
        {"not implemented", false, ENOSYS, 0},
        {"not a file", false, ESPIPE, 0},
    };
    // Past two flush steps, so that appending waits for the first.
    const std::vector<char> slice(1 << 20, 'x');
    const std::uint64_t slices = 2 * ReplacementFile::flushStep / slice.size() + 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory folder;
        writeFile(folder / "report.zip", "earlier");
        testing::SyncFaults faults;
        if (c.onceOnWait) {
            faults.failWriteBackOnce(c.error, 20 << 20);
        } else {
            faults.failRangeSyncs(c.error);
        }
        std::optional<ReplacementFile> file = ReplacementFile::create(folder / "report.zip");
        ASSERT_TRUE(file);
        std::error_code failure;
        for (std::uint64_t i = 0; i < slices && !failure; ++i) failure = file->append(slice.data(), slice.size());
        if (!failure) failure = file->finish();
        if (!failure) failure = file->replaceDestination();
        EXPECT_EQ(failure.value(), c.expected);
        file.reset();
        EXPECT_EQ(fs::file_size(folder / "report.zip"), c.expected != 0 ? 7 : slices * slice.size());
        EXPECT_EQ(partFiles(folder), 0U);
    }
}

// A failed sync of the folder after the move is told apart from a failed move: the new file
// is in place only after the first. A stored document's atomic write still counts either
// as a failed save.
TEST(ReplacementFile, AFailedFolderSyncAfterTheMoveIsToldApartFromAFailedMove) {
    TemporaryDirectory folder;
    writeFile(folder / "report.pdf", "earlier");
    fs::create_directory(folder / "taken.pdf");
    testing::SyncFaults faults;
    faults.failFolderSyncs(folder.path(), EIO);
    for (const char* name : {"report.pdf", "taken.pdf"}) {
        SCOPED_TRACE(name);
        const bool moves = std::string_view(name) == "report.pdf";
        std::optional<ReplacementFile> file = ReplacementFile::create(folder / name);
        ASSERT_TRUE(file);
        ASSERT_FALSE(file->append("new", 3));
        ASSERT_FALSE(file->finish());
        EXPECT_EQ(file->replaceDestination(), moves ? std::errc::io_error : std::errc::is_a_directory);
        EXPECT_EQ(file->inPlace(), moves);
    }
    EXPECT_EQ(readText(folder / "report.pdf"), "new");
    EXPECT_EQ(partFiles(folder), 0U);
    const std::string text = "{}";
    EXPECT_EQ(files::writeAtomically(folder / "report.json",
                                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
              std::errc::io_error);
}

}  // namespace
}  // namespace lumograph
