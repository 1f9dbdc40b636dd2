#pragma once

// Shared by the archive tests: a fixed local time zone, and the readers we did not write
// (unzip, zipinfo, Python's zipfile, bsdtar), run as subprocesses with fixed argument
// lists on our own temporary files.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/programs.h"
#include "support/scratch_files.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace lumograph::testing {

inline void setModified(const std::filesystem::path& path, std::int64_t unixSeconds) {
    const struct timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil), so that tests state moments as calendar dates without the C library.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The local time zone the archive tests run in: five and a half hours east of UTC, no
// daylight saving, so that a local date differs visibly from the UTC one.
constexpr std::int64_t testZoneOffsetSeconds = 5 * 3600 + 30 * 60;

// Unix seconds of a wall-clock time in the test zone.
constexpr std::int64_t localUnixSeconds(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - testZoneOffsetSeconds;
}

// Sets TZ to the test zone for the life of the object.
class TestTimeZone {
public:
    TestTimeZone() {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", "<+0530>-5:30", 1);
        ::tzset();
    }
    TestTimeZone(const TestTimeZone&) = delete;
    TestTimeZone& operator=(const TestTimeZone&) = delete;
    ~TestTimeZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// One member as Python's zipfile reads it.
struct ReadMember {
    std::string name;
    int createSystem = -1;        // 3: Unix
    unsigned mode = 0;            // the high half of the external attributes
    int extractVersion = 0;       // 20, or 45 for ZIP64
    int method = -1;              // 0: stored
    std::array<int, 6> dateTime{};  // year, month, day, hour, minute, second
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint64_t headerOffset = 0;
    bool utf8Flag = false;
};

inline constexpr const char* pythonReader = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit('bad CRC in ' + bad)
    for i in z.infolist():
        print(json.dumps({'name': i.filename, 'system': i.create_system, 'mode': i.external_attr >> 16,
                          'version': i.extract_version, 'method': i.compress_type, 'date': list(i.date_time),
                          'size': i.file_size, 'crc': i.CRC, 'offset': i.header_offset,
                          'utf8': bool(i.flag_bits & 0x800)}))
)";

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) result.push_back(line);
    }
    return result;
}

// The text after the first `fields` blank-separated fields of a listing line: the
// member's name, which may hold blanks itself.
inline std::string afterFields(const std::string& line, int fields) {
    std::size_t at = 0;
    for (int f = 0; f < fields; ++f) {
        at = line.find_first_not_of(' ', at);
        at = line.find(' ', at);
        if (at == std::string::npos) return {};
    }
    return line.substr(line.find_first_not_of(' ', at));
}

// Every reader must accept the archive and list exactly these members, in this order,
// each a stored regular file with mode 0644 from a Unix host. Returns Python's view of
// the members for further checks.
inline std::vector<ReadMember> expectReadersAccept(const std::filesystem::path& zip,
                                                   const std::vector<std::string>& expectedNames) {
    SCOPED_TRACE("archive " + zip.string());
    const bool empty = expectedNames.empty();

    const RunResult test = run({"unzip", "-t", zip.string()});
    if (empty) {
        EXPECT_EQ(test.exitCode, 1) << test.out << test.err;  // unzip's warning for an empty archive
        EXPECT_NE((test.out + test.err).find("zipfile is empty"), std::string::npos) << test.out << test.err;
    } else {
        EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
        EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;
    }

    const RunResult info = run({"zipinfo", zip.string()});
    EXPECT_EQ(info.exitCode, empty ? 1 : 0) << info.out << info.err;
    std::vector<std::string> infoNames;
    for (const std::string& line : lines(info.out)) {
        if (line.starts_with("Archive:") || line.starts_with("Zip file size:") || line.starts_with("Empty zipfile")) continue;
        if (line.find(" uncompressed, ") != std::string::npos) continue;  // the totals line
        EXPECT_TRUE(line.starts_with("-rw-r--r--")) << line;
        EXPECT_NE(line.find(" unx "), std::string::npos) << line;
        EXPECT_NE(line.find(" stor "), std::string::npos) << line;
        infoNames.push_back(afterFields(line, 8));
    }
    EXPECT_EQ(infoNames, expectedNames) << "zipinfo";

    const RunResult python = run({"python3", "-c", pythonReader, zip.string()});
    EXPECT_EQ(python.exitCode, 0) << python.err;
    std::vector<ReadMember> members;
    std::vector<std::string> pythonNames;
    for (const std::string& line : lines(python.out)) {
        const nlohmann::json j = nlohmann::json::parse(line);
        ReadMember m;
        m.name = j["name"];
        m.createSystem = j["system"];
        m.mode = j["mode"];
        m.extractVersion = j["version"];
        m.method = j["method"];
        for (std::size_t k = 0; k < 6; ++k) m.dateTime[k] = j["date"][k];
        m.size = j["size"];
        m.crc = j["crc"];
        m.headerOffset = j["offset"];
        m.utf8Flag = j["utf8"];
        EXPECT_EQ(m.createSystem, 3) << m.name;
        EXPECT_EQ(m.mode, 0100644u) << m.name;
        EXPECT_EQ(m.method, 0) << m.name;
        EXPECT_TRUE(m.utf8Flag) << m.name;
        pythonNames.push_back(m.name);
        members.push_back(std::move(m));
    }
    EXPECT_EQ(pythonNames, expectedNames) << "python zipfile";

    const RunResult tar = run({"bsdtar", "-tvf", zip.string()});
    EXPECT_EQ(tar.exitCode, 0) << tar.out << tar.err;
    std::vector<std::string> tarNames;
    for (const std::string& line : lines(tar.out)) {
        EXPECT_TRUE(line.starts_with("-rw-r--r--")) << line;
        tarNames.push_back(afterFields(line, 8));
    }
    EXPECT_EQ(tarNames, expectedNames) << "bsdtar";
    return members;
}

}  // namespace lumograph::testing
