#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

// What the benchmarks that measure in a process of their own share, so that each resident
// figure is that run's alone: a new folder for what the run works on, and running this
// program again.
namespace lumograph::bench {

// A new, empty folder in `parent`, named `prefix` and six random characters; none when it
// cannot be made.
inline std::optional<std::filesystem::path> newFolder(const std::filesystem::path& parent, std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return std::filesystem::path(pattern);
}

// Runs this program again with `args` (the first is its name) and waits for it to end;
// its exit status, or 1 when it could not start or was killed. What was written is put on
// the disk first, so that the run does not pay for it, and what was printed is printed.
inline int runSelf(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::sync();
    std::fflush(stdout);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return 1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

}  // namespace lumograph::bench
