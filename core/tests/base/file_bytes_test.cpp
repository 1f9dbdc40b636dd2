#include "lumograph/base/file_bytes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/scratch_files.h"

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

}  // namespace
}  // namespace lumograph
