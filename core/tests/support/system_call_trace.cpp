/*
 * Runs a command under strace and turns the log into a list of calls that tests can search.
 * tracing() probes first whether that can work at all. traceSystemCalls() logs to a scratch
 * folder, parses line by line and joins calls that were split between threads. The SystemCall
 * methods then pick paths and results out of the raw text, and syncedAfter() uses them to look for
 * a later sync of a folder.
 */
#include "support/system_call_trace.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>

#include "support/programs.h"
#include "support/scratch_files.h"

namespace lumograph::testing {

std::vector<std::string> SystemCall::strings() const {
    std::vector<std::string> found;
    for (std::size_t start = text.find('"'); start != std::string::npos; start = text.find('"', start)) {
        // A backslash skips the character after it, so an escaped quote does not end the string.
        // `("/a", "/b") = 0` gives /a and /b; a string with no closing quote ends the search.
        std::size_t end = start + 1;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        if (end >= text.size()) break;
        found.push_back(text.substr(start + 1, end - start - 1));
        start = end + 1;
    }
    return found;
}

std::string SystemCall::descriptorPath() const {
    const std::size_t open = text.find('<');
    if (open == std::string::npos) return {};
    const std::size_t close = text.find('>', open);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

bool SystemCall::succeeded() const {
    // strace pads a short line (a resumed call's, say) to put its result in a column:
    // ")      = 0".
    const std::size_t result = text.rfind(" = ");
    // The result must be exactly "0" up to the end of the line, which rules out "-1 EIO (...)" as
    // well as a returned descriptor.
    if (result == std::string::npos || text.compare(result + 3, std::string::npos, "0") != 0) return false;
    const std::size_t close = text.find_last_not_of(' ', result);
    return close != std::string::npos && text[close] == ')';
}

Tracing tracing() {
    const RunResult probe = run({"strace", "-qq", "-o", "/dev/null", "-e", "trace=none", "true"});
    if (probe.exitCode == 0) return Tracing::possible;
    // posix_spawnp failed: no strace on PATH.
    if (probe.exitCode == -1 || probe.exitCode == 127) return Tracing::missing;
    // strace was found but could not run even `true`, so tracing itself is what failed.
    return Tracing::forbidden;
}

std::optional<std::vector<SystemCall>> traceSystemCalls(const std::vector<std::string>& command,
                                                        const std::string& calls,
                                                        const std::vector<std::string>& environment) {
    TemporaryDirectory folder;
    const std::filesystem::path log = folder / "trace";
    std::vector<std::string> arguments = {"strace", "-f", "-y", "-qq", "-o", log.string(), "-e", "trace=" + calls};
    for (const std::string& variable : environment) arguments.insert(arguments.end(), {"-E", variable});
    arguments.insert(arguments.end(), command.begin(), command.end());
    if (run(arguments).exitCode != 0) return std::nullopt;

    // "<thread> <name>(<arguments>) = <result>", or a call cut in two by another thread:
    // "<thread> <name>(<arguments> <unfinished ...>" then "<thread> <... <name> resumed>) = <result>".
    std::vector<SystemCall> seen;
    // Keyed by thread, since a thread can be inside only one call at a time. A call that never
    // resumes stays here and is left out of the result.
    std::map<int, SystemCall> unfinished;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const int thread = std::atoi(line.c_str());
        std::string_view rest = std::string_view(line).substr(space + 1);
        while (rest.starts_with(' ')) rest.remove_prefix(1);
        if (rest.starts_with("<... ")) {
            auto begun = unfinished.find(thread);
            const std::size_t resumed = rest.find("resumed>");
            if (begun == unfinished.end() || resumed == std::string_view::npos) continue;
            // The 8 skips "resumed>". "(3</tmp/a>" from the first line and ") = 0" from the second
            // join to "(3</tmp/a>) = 0". The call takes its place in the list where it finished,
            // not where it began.
            begun->second.text += rest.substr(resumed + 8);
            seen.push_back(std::move(begun->second));
            unfinished.erase(begun);
            continue;
        }
        const std::size_t paren = rest.find('(');
        // Lines with "+++" report a thread's exit and those with "---" a signal; neither is a
        // call.
        if (paren == std::string_view::npos || rest.starts_with("+++") || rest.starts_with("---")) continue;
        SystemCall call{thread, std::string(rest.substr(0, paren)), std::string(rest.substr(paren))};
        constexpr std::string_view cut = " <unfinished ...>";
        if (rest.ends_with(cut)) {
            call.text.resize(call.text.size() - cut.size());
            unfinished[thread] = std::move(call);
        } else {
            seen.push_back(std::move(call));
        }
    }
    return seen;
}

// Paths are compared as text, so `folder` must be spelled as strace prints it: absolute and with
// symbolic links resolved. A sync before `index`, or by another thread, does not count.
bool syncedAfter(const std::vector<SystemCall>& calls, std::size_t index, const std::filesystem::path& folder) {
    for (std::size_t i = index + 1; i < calls.size(); ++i) {
        const SystemCall& call = calls[i];
        if (call.thread == calls[index].thread && (call.name == "fsync" || call.name == "fdatasync") &&
            call.descriptorPath() == folder.string() && call.succeeded()) {
            return true;
        }
    }
    return false;
}

}  // namespace lumograph::testing
