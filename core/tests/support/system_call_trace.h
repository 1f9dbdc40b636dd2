#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a program asks of the system, seen through strace: how tests check what cannot be
// seen from inside the process, such as a folder being synced after a rename.
namespace lumograph::testing {

// One system call as `strace -f -y` shows it: the thread that made it, its name and the
// rest of its line (arguments, each descriptor followed by its path in <>, and the result).
struct SystemCall {
    int thread = 0;
    std::string name;
    std::string text;

    // Its string arguments, unquoted (plain paths only: escapes are left as they are).
    std::vector<std::string> strings() const;
    // The path of its first descriptor argument; empty when it has none.
    std::string descriptorPath() const;
    // Whether it returned 0.
    bool succeeded() const;
};

// Whether strace is there and may trace a program here: some containers forbid ptrace.
enum class Tracing { possible, missing, forbidden };
Tracing tracing();

// Runs the program under strace with these extra environment variables ("NAME=value"),
// following its threads; the calls of the kinds named in `calls` ("rename,fsync"), in the
// order each thread made them, a call that another thread's line cut in two joined up.
// None when strace or the program failed.
std::optional<std::vector<SystemCall>> traceSystemCalls(const std::vector<std::string>& command,
                                                        const std::string& calls,
                                                        const std::vector<std::string>& environment = {});

// Whether the thread that made calls[index] afterwards synced a descriptor open on
// `folder` (fsync or fdatasync, returning 0).
bool syncedAfter(const std::vector<SystemCall>& calls, std::size_t index, const std::filesystem::path& folder);

}  // namespace lumograph::testing
