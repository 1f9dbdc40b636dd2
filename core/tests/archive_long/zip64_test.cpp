#include "lumograph/archive/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_test_support.h"

namespace lumograph::ZipWriter {
namespace {

using testing::expectReadersAccept;
using testing::TemporaryDirectory;

// The last `count` bytes of a file, without reading the gigabytes before them.
std::vector<std::uint8_t> tail(const std::filesystem::path& path, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto size = static_cast<off_t>(std::filesystem::file_size(path));
    const ssize_t got = ::pread(fd, bytes.data(), count, size - static_cast<off_t>(count));
    ::close(fd);
    EXPECT_EQ(got, static_cast<ssize_t>(count));
    return bytes;
}

std::uint64_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b.at(at + static_cast<std::size_t>(i));
    return value;
}

// A sparse file of `size` bytes with a few marks, so its CRC is not that of zeros only.
void makeSparseFile(const std::filesystem::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{0xFFFFFFFF}, size - 4}) {
        ASSERT_EQ(::pwrite(fd, "mark", 4, static_cast<off_t>(at)), 4);
    }
    ::close(fd);
}

// A member over 4 GiB, and a small member whose header starts beyond 4 GiB, both switch
// to ZIP64, and so does the end of the archive; the independent readers find every
// member, recompute the big member's CRC and agree on its size.
TEST(Zip64Archive, MemberOver4GiB) {
    TemporaryDirectory dir;
    const std::uint64_t bigSize = 0x100000000ULL + 3;
    makeSparseFile(dir / "big.bin", bigSize);
    testing::writeFile(dir / "first.txt", "first");
    testing::writeFile(dir / "after.txt", "after");
    const auto zip = dir / "big.zip";
    ASSERT_EQ(write({{dir / "first.txt", "first.txt"}, {dir / "big.bin", "data/big.bin"}, {dir / "after.txt", "after.txt"}},
                    zip),
              std::nullopt);

    const auto members = expectReadersAccept(zip, {"first.txt", "data/big.bin", "after.txt"});
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].extractVersion, 20);
    EXPECT_EQ(members[1].extractVersion, 45);
    EXPECT_EQ(members[1].size, bigSize);
    EXPECT_EQ(members[2].extractVersion, 45);
    EXPECT_GT(members[2].headerOffset, 0xFFFFFFFFu);

    // ZIP64 end record (56) + locator (20) + end record (22), the latter pointing onward.
    const auto end = tail(zip, 98);
    EXPECT_EQ(le(end, 0, 4), 0x06064B50u);
    EXPECT_EQ(le(end, 56, 4), 0x07064B50u);
    EXPECT_EQ(le(end, 76, 4), 0x06054B50u);
    EXPECT_EQ(le(end, 76 + 16, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(end, 48, 8) + le(end, 40, 8), le(end, 64, 8));
}

// 65535 members need the ZIP64 end record (the ordinary one holds 0xFFFF); 65534 do not.
TEST(Zip64Archive, MemberCountThreshold) {
    TemporaryDirectory dir;
    testing::writeFile(dir / "x.txt", "x");
    for (std::size_t count : {std::size_t{65534}, std::size_t{65535}}) {
        SCOPED_TRACE(std::to_string(count) + " members");
        std::vector<Item> items;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back("m/" + std::to_string(i) + ".txt");
            items.push_back({dir / "x.txt", names.back()});
        }
        const auto zip = dir / ("many-" + std::to_string(count) + ".zip");
        ASSERT_EQ(write(items, zip), std::nullopt);
        const auto members = expectReadersAccept(zip, names);
        EXPECT_EQ(members.size(), count);
        const auto end = tail(zip, 98);
        EXPECT_EQ(le(end, 76, 4), 0x06054B50u);
        EXPECT_EQ(le(end, 76 + 8, 2), count);
        EXPECT_EQ(le(end, 0, 4) == 0x06064B50u, count == 65535);
        std::filesystem::remove(zip);
    }
}

}  // namespace
}  // namespace lumograph::ZipWriter
