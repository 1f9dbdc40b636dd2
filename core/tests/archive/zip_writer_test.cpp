#include "lumograph/archive/zip_writer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/archive_test_support.h"
#include "support/sync_faults.h"

namespace lumograph::ZipWriter {
namespace {

using testing::expectReadersAccept;
using testing::localUnixSeconds;
using testing::readFile;
using testing::readText;
using testing::TemporaryDirectory;
using testing::writeFile;

class ZipWriterTest : public ::testing::Test {
protected:
    testing::TestTimeZone zone;
    TemporaryDirectory dir;

    // A source file in the scratch folder, modified at 2024-03-06 10:30:59 local time.
    std::filesystem::path source(const std::string& name, std::string_view bytes) {
        std::filesystem::path path = dir / name;
        writeFile(path, bytes);
        testing::setModified(path, localUnixSeconds(2024, 3, 6, 10, 30, 59));
        return path;
    }
};

// The empty archive is exactly the 22-byte end record, and readers take it as empty.
TEST_F(ZipWriterTest, EmptyArchiveGoldenBytes) {
    const auto zip = dir / "empty.zip";
    ASSERT_EQ(write({}, zip), std::nullopt);
    const std::vector<std::uint8_t> golden = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                                              0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(readFile(zip), golden);
    expectReadersAccept(zip, {});
}

// One member "hello" under "a/b.txt", byte for byte: local header, data, central header
// at 42, end record. Catches any field, order, patch or offset slip at once.
TEST_F(ZipWriterTest, OneMemberGoldenBytes) {
    const auto zip = dir / "one.zip";
    ASSERT_EQ(write({{source("hello.txt", "hello"), "a/b.txt"}}, zip), std::nullopt);
    // 10:30:59 -> 10*2048 + 30*32 + 29 = 0x53DD; 2024-03-06 -> 44*512 + 3*32 + 6 = 0x5866.
    const std::vector<std::uint8_t> golden = {
        // local file header
        0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x08, 0x00, 0x00, 0xDD, 0x53, 0x66, 0x58,
        0x86, 0xA6, 0x10, 0x36, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
        'a', '/', 'b', '.', 't', 'x', 't',
        // data
        'h', 'e', 'l', 'l', 'o',
        // central directory header
        0x50, 0x4B, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x08, 0x00, 0x00, 0xDD, 0x53, 0x66, 0x58,
        0x86, 0xA6, 0x10, 0x36, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA4, 0x81, 0x00, 0x00, 0x00, 0x00,
        'a', '/', 'b', '.', 't', 'x', 't',
        // end of central directory
        0x50, 0x4B, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
        0x35, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(readFile(zip), golden);
    const auto members = expectReadersAccept(zip, {"a/b.txt"});
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].dateTime, (std::array<int, 6>{2024, 3, 6, 10, 30, 58}));
}

// Members larger than one 1 MiB slice, one ending exactly on a slice, an empty one and a
// non-ASCII name: readers recompute every CRC and find each member at its offset.
TEST_F(ZipWriterTest, SlicesEmptyFilesAndUTF8NamesReadBack) {
    std::mt19937 random(11);
    std::string big(3 * 1048576 + 12345, '\0');
    for (char& c : big) c = static_cast<char>(random());
    const std::string exact(1048576, 'x');
    const std::vector<Item> items = {
        {source("big.bin", big), "data/big.bin"},
        {source("exact.bin", exact), "data/exact.bin"},
        {source("empty.txt", ""), "data/empty.txt"},
        {source("k.jpg", "jpeg"), "01 K\u00FCche/K\u00FCche 001 \U0001F373.jpg"},
    };
    const auto zip = dir / "several.zip";
    ASSERT_EQ(write(items, zip), std::nullopt);
    const auto members = expectReadersAccept(zip, {"data/big.bin", "data/exact.bin", "data/empty.txt",
                                                   "01 K\u00FCche/K\u00FCche 001 \U0001F373.jpg"});
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].size, big.size());
    EXPECT_EQ(members[1].size, exact.size());
    EXPECT_EQ(members[2].size, 0u);
    for (const auto& m : members) EXPECT_EQ(m.extractVersion, 20) << m.name;
}

// Progress counts bytes: it moves within a large member as its slices are copied, after
// every member, and rises to the same total throughout.
TEST_F(ZipWriterTest, ProgressMovesWithinMembers) {
    const std::string large(5 << 20, 'x');
    const std::vector<Item> items = {{source("1", large), "1"}, {source("2", "b"), "2"}, {source("3", large), "3"}};
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    ASSERT_EQ(write(items, dir / "p.zip", [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); }),
              std::nullopt);
    ASSERT_GE(calls.size(), 10u) << "no steps within the members";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, calls.back().second);
        EXPECT_GT(calls[i].first, i == 0 ? 0 : calls[i - 1].first) << "report " << i + 1;
    }
    // The first member is nearly half the work: its first slices come well before that.
    EXPECT_LT(calls.front().first * 5, calls.front().second);
    EXPECT_EQ(calls.back().first, calls.back().second);
}

// When every member is written the writer says it is finishing, below the whole, before
// the file is in place; the whole is reported only once it is.
TEST_F(ZipWriterTest, FinishingComesBetweenTheMembersAndTheWhole) {
    const std::vector<Item> items = {{source("1", "a"), "1"}, {source("2", std::string(3 << 20, 'y')), "2"}};
    const auto zip = dir / "f.zip";
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    std::optional<std::size_t> finishingAfter;
    ASSERT_EQ(write(
                  items, zip, [&](std::int64_t done, std::int64_t total) { calls.emplace_back(done, total); }, {}, {},
                  [&] {
                      EXPECT_FALSE(finishingAfter) << "said twice";
                      EXPECT_FALSE(std::filesystem::exists(zip)) << "said after the file was in place";
                      finishingAfter = calls.size();
                  }),
              std::nullopt);
    ASSERT_TRUE(finishingAfter);
    ASSERT_GE(*finishingAfter, 2u);
    ASSERT_EQ(calls.size(), *finishingAfter + 1) << "only the whole comes after it";
    const auto& before = calls[*finishingAfter - 1];
    EXPECT_LT(before.first, before.second);
    EXPECT_EQ(calls.back().first, calls.back().second);
}

// A stop requested part-way ends the archive before the next member, or within a member
// before its next slice: marked as stopped, with no partial archive and the earlier file at
// the destination as it was.
TEST_F(ZipWriterTest, AStopLeavesNothingBehind) {
    const auto zip = dir / "out.zip";
    writeFile(zip, "an older archive");
    const std::vector<Item> items = {{source("1", "a"), "1"}, {source("2", "b"), "2"}, {source("3", "c"), "3"}};
    const auto before = dir.names();
    std::stop_source stop;
    int members = 0;
    const auto failure = write(
        items, zip,
        [&](std::int64_t, std::int64_t) {
            if (++members == 1) stop.request_stop();
        },
        stop.get_token());
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->stopped);
    EXPECT_EQ(members, 1);
    EXPECT_EQ(readText(zip), "an older archive");
    EXPECT_EQ(dir.names(), before);

    // A large member: a stop from another thread while it is copied ends the copy.
    const auto large = dir / "large";
    writeFile(large, "");
    std::filesystem::resize_file(large, std::uintmax_t{2} << 30);  // sparse: no disk is used
    std::stop_source later;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later.request_stop();
    });
    const auto stopped = write({{large, "large"}}, zip, {}, later.get_token());
    stopper.join();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(stopped->stopped);
    EXPECT_EQ(readText(zip), "an older archive");
    std::filesystem::remove(large);
    EXPECT_EQ(dir.names(), before);
}

// A finished archive replaces an older file at the destination and gets a saved file's
// ordinary permissions, not the private ones of a temporary file.
TEST_F(ZipWriterTest, ReplacesAnEarlierFileWithOrdinaryPermissions) {
    const auto zip = dir / "out.zip";
    writeFile(zip, "an older archive");
    const mode_t oldMask = ::umask(022);
    const auto failure = write({{source("a.txt", "a"), "a.txt"}}, zip);
    ::umask(oldMask);
    ASSERT_EQ(failure, std::nullopt);
    struct stat status{};
    ASSERT_EQ(::stat(zip.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.txt", "out.zip"}));
    expectReadersAccept(zip, {"a.txt"});
}

// Every way a source can fail ends with the writer's message, no partial archive and no
// temporary file, and an earlier file at the destination left exactly as it was.
TEST_F(ZipWriterTest, UnreadableSourcesLeaveNothingBehind) {
    const auto fifo = dir / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.jpg");
    struct Row {
        const char* what;
        std::filesystem::path source;
        std::string message;
    };
    const Row rows[] = {
        {"a file that is gone", dir / "gone.jpg", "“gone.jpg” couldn’t be read."},
        // Opening a FIFO for reading must not wait for a writer that never comes.
        {"a FIFO", fifo, "“pipe.jpg” couldn’t be read."},
        {"a folder", dir / "folder.jpg", "“folder.jpg” couldn’t be read."},
        // The kernel says 0 bytes and then delivers more: a size that does not hold.
        {"a file longer than its size", "/proc/self/status", "“status” couldn’t be read."},
    };
    const auto zip = dir / "out.zip";
    writeFile(zip, "an older archive");
    const auto first = source("first.jpg", "first");
    const auto last = source("last.jpg", "last");
    const std::set<std::string> before = dir.names();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto failure = write({{first, "1.jpg"}, {row.source, "2.jpg"}, {last, "3.jpg"}}, zip);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, row.message);
        EXPECT_EQ(readText(zip), "an older archive");
        EXPECT_EQ(dir.names(), before);
    }
}

// A write error of the file system (here: the file-size limit) passes on the system's
// description and leaves neither a partial archive nor a temporary file.
TEST_F(ZipWriterTest, WriteErrorLeavesNothingBehind) {
    const auto big = source("big.bin", std::string(3 * 1048576, 'z'));
    const auto zip = dir / "out.zip";
    writeFile(zip, "an older archive");
    const std::set<std::string> before = dir.names();

    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldAction{};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &oldAction), 0);
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    small.rlim_cur = 1048576;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = write({{big, "big.bin"}}, zip);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::sigaction(SIGXFSZ, &oldAction, nullptr);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, std::error_code(EFBIG, std::system_category()).message() + ".");
    EXPECT_EQ(readText(zip), "an older archive");
    EXPECT_EQ(dir.names(), before);
}

// The end of an archive as the disk tells it: a write-back failure of an early slice,
// reported once to a wait while appending, fails it with the system's description; a stop
// asked while the finished file is flushed still stops it; both leave the earlier file and
// nothing else. A failed sync of the folder after the move leaves the archive in place, a
// success with the system's reason for not confirming it.
TEST_F(ZipWriterTest, TheEndOfAnArchiveAsTheDiskTellsIt) {
    // Past two flush steps, so that appending waits for the first. Sparse: no disk is used.
    const auto large = dir / "large";
    writeFile(large, "");
    std::filesystem::resize_file(large, 40 << 20);
    const auto small = source("small", "a");
    const auto zip = dir / "out.zip";
    writeFile(zip, "an older archive");
    const std::set<std::string> before = dir.names();
    struct Row {
        const char* what;
        std::function<void(testing::SyncFaults&, std::stop_source&)> fault;
        std::optional<Failure> failure;
        int unconfirmed;
        bool large = false;
    };
    const Row rows[] = {
        {"a write-back failure", [](testing::SyncFaults& f, std::stop_source&) { f.failWriteBackOnce(EIO, 20 << 20); },
         Failure{std::error_code(EIO, std::system_category()).message() + "."}, 0, true},
        {"a stop while it is flushed",
         [](testing::SyncFaults& f, std::stop_source& stop) {
             f.beforeSync([&stop](const std::filesystem::path& synced) {
                 if (synced.filename().string().starts_with(".out.zip.")) stop.request_stop();
             });
         },
         Failure{"The ZIP file was not finished.", true}, 0},
        {"a failed folder sync after the move",
         [this](testing::SyncFaults& f, std::stop_source&) { f.failFolderSyncs(dir.path(), EIO); }, std::nullopt, EIO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::stop_source stop;
        std::error_code unconfirmed;
        std::optional<Failure> failure;
        {
            testing::SyncFaults faults;
            row.fault(faults, stop);
            failure = write({{row.large ? large : small, "member"}}, zip, {}, stop.get_token(), {}, {}, &unconfirmed);
        }
        EXPECT_EQ(failure, row.failure);
        EXPECT_EQ(unconfirmed.value(), row.unconfirmed);
        EXPECT_EQ(dir.names(), before);
        if (row.failure) {
            EXPECT_EQ(readText(zip), "an older archive");
        } else {
            expectReadersAccept(zip, {"member"});
        }
    }
}

// A destination that cannot be made (a missing folder, or a folder in its place) fails
// with the writer's message and changes nothing.
TEST_F(ZipWriterTest, DestinationThatCannotBeMade) {
    const auto a = source("a.txt", "a");
    std::filesystem::create_directory(dir / "taken.zip");
    writeFile(dir / "taken.zip" / "inside.txt", "keep");
    const std::set<std::string> before = dir.names();
    for (const auto& destination : {dir / "missing" / "out.zip", dir / "taken.zip"}) {
        SCOPED_TRACE(destination.string());
        const auto failure = write({{a, "a.txt"}}, destination);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, "The ZIP file couldn’t be made there.");
        EXPECT_EQ(dir.names(), before);
    }
    EXPECT_EQ(readText(dir / "taken.zip" / "inside.txt"), "keep");
}

// A member path longer than the name-length field can state is refused before anything
// is written, instead of writing a truncated length.
TEST_F(ZipWriterTest, PathTooLongForTheFormat) {
    const auto failure = write({{source("a.txt", "a"), std::string(maxPathBytes + 1, 'n')}}, dir / "out.zip");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "The ZIP file couldn’t be made there.");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.zip"));
}

}  // namespace
}  // namespace lumograph::ZipWriter
