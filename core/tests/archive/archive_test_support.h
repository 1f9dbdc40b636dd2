#pragma once

// Shared by the archive tests: a scratch folder, small file helpers, a fixed local time
// zone, and the readers we did not write (unzip, zipinfo, Python's zipfile, bsdtar),
// run as subprocesses with fixed argument lists on our own temporary files.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace lumograph::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumograph-archive-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names in the folder, sorted: what a failed write must not have added to.
    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) result.insert(entry.path().filename().string());
        return result;
    }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    const std::string text = readFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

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

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program found on PATH with exactly these arguments, in a UTF-8 locale, and
// collects what it writes.
inline RunResult run(const std::vector<std::string>& arguments) {
    RunResult result;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("LC_ALL=") || entry.starts_with("LANG=") || entry.starts_with("PYTHONIOENCODING=")) continue;
        environment.emplace_back(entry);
    }
    environment.insert(environment.end(), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "PYTHONIOENCODING=utf-8"});
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned == 0) {
        std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
        std::array<std::string*, 2> sinks{&result.out, &result.err};
        int open = 2;
        while (open > 0) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buffer[65536];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
}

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
