#include "lumograph/archive/zip_writer.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <limits>
#include <string>
#include <vector>

#include "archive/archive_test_support.h"

namespace lumograph::ZipWriter {
namespace {

using testing::localUnixSeconds;

std::uint64_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b.at(at + static_cast<std::size_t>(i));
    return value;
}

std::uint32_t signatureAt(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::uint32_t>(le(b, at, 4)); }

// The 32-bit fields reach 0xFFFFFFFE; 0xFFFFFFFF already means "see ZIP64", so a file or an
// offset of exactly that much must switch.
TEST(ZipRecords, Zip64Thresholds) {
    struct Row {
        std::uint64_t offset, size;
        bool zip64;
    };
    const Row rows[] = {
        {0, 0, false},
        {0xFFFFFFFE, 0, false},
        {0, 0xFFFFFFFE, false},
        {0xFFFFFFFE, 0xFFFFFFFE, false},
        {0xFFFFFFFF, 0, true},
        {0, 0xFFFFFFFF, true},
        {0x100000000, 5, true},
        {12, 0x100000003, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(needsZip64(row.offset, row.size), row.zip64) << std::hex << row.offset << " " << row.size;
    }
}

// An ordinary member right at the limits keeps 32-bit fields with the true values; a
// ZIP64 member puts 0xFFFFFFFF there and the true values in the extra field, in both
// headers, with version 45.
TEST(ZipRecords, MemberHeadersAtTheLimits) {
    MemberHeader plain{"a/b.bin", {0x5866, 0x53DD}, 0xCAFEF00D, 0xFFFFFFFE, 0xFFFFFFFE, false};
    std::vector<std::uint8_t> local;
    appendLocalHeader(plain, local);
    ASSERT_EQ(local.size(), 30u + 7);
    EXPECT_EQ(le(local, 4, 2), 20u);
    EXPECT_EQ(le(local, 14, 4), 0xCAFEF00Du);
    EXPECT_EQ(le(local, 18, 4), 0xFFFFFFFEu);
    EXPECT_EQ(le(local, 22, 4), 0xFFFFFFFEu);
    EXPECT_EQ(le(local, 28, 2), 0u);
    std::vector<std::uint8_t> central;
    appendCentralHeader(plain, central);
    ASSERT_EQ(central.size(), 46u + 7);
    EXPECT_EQ(le(central, 42, 4), 0xFFFFFFFEu);
    EXPECT_EQ(le(central, 30, 2), 0u);

    MemberHeader big{"big.bin", {0x5866, 0x53DD}, 0x12345678, 0x100000003, 0x123456789, true};
    local.clear();
    appendLocalHeader(big, local);
    ASSERT_EQ(local.size(), 30u + 7 + 20);
    EXPECT_EQ(le(local, 4, 2), 45u);
    EXPECT_EQ(le(local, 6, 2), 0x0800u);
    EXPECT_EQ(le(local, 14, 4), 0x12345678u);
    EXPECT_EQ(le(local, 18, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(local, 22, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(local, 28, 2), 20u);
    EXPECT_EQ(le(local, 37, 2), 0x0001u);
    EXPECT_EQ(le(local, 39, 2), 16u);
    EXPECT_EQ(le(local, 41, 8), 0x100000003u);
    EXPECT_EQ(le(local, 49, 8), 0x100000003u);

    central.clear();
    appendCentralHeader(big, central);
    ASSERT_EQ(central.size(), 46u + 7 + 28);
    EXPECT_EQ(le(central, 4, 2), 0x0314u);
    EXPECT_EQ(le(central, 6, 2), 45u);
    EXPECT_EQ(le(central, 20, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(central, 24, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(central, 30, 2), 28u);
    EXPECT_EQ(le(central, 38, 4), 0x81A40000u);
    EXPECT_EQ(le(central, 42, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(central, 53, 2), 0x0001u);
    EXPECT_EQ(le(central, 55, 2), 24u);
    EXPECT_EQ(le(central, 57, 8), 0x100000003u);
    EXPECT_EQ(le(central, 65, 8), 0x100000003u);
    EXPECT_EQ(le(central, 73, 8), 0x123456789u);
}

// Name lengths count UTF-8 bytes, not characters, and the name is written as those bytes.
TEST(ZipRecords, NonASCIINameLengthCountsBytes) {
    const std::string name = "01 K\u00FCche/K\u00FCche 001 \u2013 \U0001F373.jpg";
    MemberHeader member{name, {}, 0, 1, 0, false};
    std::vector<std::uint8_t> local;
    appendLocalHeader(member, local);
    EXPECT_EQ(le(local, 26, 2), name.size());
    EXPECT_EQ(std::string(local.begin() + 30, local.end()), name);
}

// The ZIP64 end record and locator appear exactly past 0xFFFE members or a central
// directory at or past 0xFFFFFFFF, and the ordinary end record then holds the clamped values.
TEST(ZipRecords, EndRecordsSwitchToZip64AtTheLimits) {
    struct Row {
        std::uint64_t count, offset, size;
        bool zip64;
    };
    const Row rows[] = {
        {0, 0, 0, false},
        {65534, 1000, 500, false},
        {65535, 1000, 500, true},
        {1, 0xFFFFFFFE, 46, false},
        {1, 0xFFFFFFFF, 46, true},
        {3, 0x100000000, 200, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + " members at " + std::to_string(row.offset));
        std::vector<std::uint8_t> b;
        appendEndRecords(row.count, row.offset, row.size, b);
        ASSERT_EQ(b.size(), row.zip64 ? 98u : 22u);
        const std::size_t end = b.size() - 22;
        EXPECT_EQ(signatureAt(b, end), 0x06054B50u);
        EXPECT_EQ(le(b, end + 8, 2), std::min<std::uint64_t>(row.count, 0xFFFF));
        EXPECT_EQ(le(b, end + 10, 2), std::min<std::uint64_t>(row.count, 0xFFFF));
        EXPECT_EQ(le(b, end + 12, 4), row.size);
        EXPECT_EQ(le(b, end + 16, 4), std::min<std::uint64_t>(row.offset, 0xFFFFFFFF));
        EXPECT_EQ(le(b, end + 20, 2), 0u);
        if (!row.zip64) continue;
        EXPECT_EQ(signatureAt(b, 0), 0x06064B50u);
        EXPECT_EQ(le(b, 4, 8), 44u);
        EXPECT_EQ(le(b, 12, 2), 0x0314u);
        EXPECT_EQ(le(b, 14, 2), 45u);
        EXPECT_EQ(le(b, 24, 8), row.count);
        EXPECT_EQ(le(b, 32, 8), row.count);
        EXPECT_EQ(le(b, 40, 8), row.size);
        EXPECT_EQ(le(b, 48, 8), row.offset);
        EXPECT_EQ(signatureAt(b, 56), 0x07064B50u);
        EXPECT_EQ(le(b, 60, 4), 0u);
        EXPECT_EQ(le(b, 64, 8), row.offset + row.size);
        EXPECT_EQ(le(b, 72, 4), 1u);
    }
}

// The empty archive is the bare end record: 22 bytes, all zero after the signature.
TEST(ZipRecords, EmptyArchiveEndRecordGolden) {
    std::vector<std::uint8_t> b;
    appendEndRecords(0, 0, 0, b);
    const std::vector<std::uint8_t> golden = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                                              0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(b, golden);
}

// DOS fields come from the local wall-clock time (not UTC), clamp the year to 1980...2107
// keeping month and day, and store seconds in steps of two.
TEST(ZipRecords, DosDateTimeInLocalTime) {
    testing::TestTimeZone zone;
    struct Row {
        std::int64_t unixSeconds;
        int year, month, day, hour, minute, second;
    };
    const Row rows[] = {
        {localUnixSeconds(2024, 3, 6, 10, 30, 59), 2024, 3, 6, 10, 30, 59},
        {localUnixSeconds(2024, 3, 6, 1, 30, 0), 2024, 3, 6, 1, 30, 0},  // still 5 March in UTC
        {localUnixSeconds(1975, 7, 14, 12, 0, 1), 1980, 7, 14, 12, 0, 1},
        {localUnixSeconds(2150, 2, 1, 8, 15, 42), 2107, 2, 1, 8, 15, 42},
        {localUnixSeconds(1980, 1, 1, 0, 0, 0), 1980, 1, 1, 0, 0, 0},
        {localUnixSeconds(2107, 12, 31, 23, 59, 59), 2107, 12, 31, 23, 59, 59},
    };
    for (const Row& row : rows) {
        const DosDateTime dos = dosDateTime(DateTime::fromUnix(static_cast<double>(row.unixSeconds)));
        EXPECT_EQ(dos.date, (row.year - 1980) * 512 + row.month * 32 + row.day) << row.year << "-" << row.month;
        EXPECT_EQ(dos.time, row.hour * 2048 + row.minute * 32 + row.second / 2) << row.hour << ":" << row.minute;
    }
    EXPECT_EQ(dosDateTime(DateTime::fromUnix(static_cast<double>(localUnixSeconds(2024, 3, 6, 10, 30, 59)))).time,
              10 * 2048 + 30 * 32 + 29);
    // A moment no calendar can place reads as the earliest DOS date instead of overflowing.
    EXPECT_EQ(dosDateTime(DateTime{std::numeric_limits<double>::quiet_NaN()}), (DosDateTime{1 * 32 + 1, 0}));
    EXPECT_EQ(dosDateTime(DateTime{1e300}), (DosDateTime{1 * 32 + 1, 0}));
}

// A user whose preferred calendar is not the Gregorian one (here the Buddhist calendar,
// where 2024 is 2567) still gets Gregorian DOS dates.
TEST(ZipRecords, DosDateIsGregorianWhateverTheUsersCalendar) {
    testing::TestTimeZone zone;
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("th_TH@calendar=buddhist"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const DosDateTime dos = dosDateTime(DateTime::fromUnix(static_cast<double>(localUnixSeconds(2024, 3, 6, 10, 30, 59))));
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(dos.date, 44 * 512 + 3 * 32 + 6);
}

}  // namespace
}  // namespace lumograph::ZipWriter
