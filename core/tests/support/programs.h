#pragma once

#include <optional>
#include <string>
#include <vector>

// The outside programs tests check our output with (qpdf, pdfinfo, exiftool, unzip, ...).
namespace lumograph::testing {

struct RunResult {
    int exitCode = -1;  // 128 + the signal for a program killed by one
    std::string out;
    std::string err;
};

// Runs a program found on PATH with exactly these arguments (no shell), standard input
// empty, in a UTF-8 locale, and collects what it writes.
RunResult run(const std::vector<std::string>& arguments);

// Its standard output when it exits with status 0.
std::optional<std::string> runProgram(const std::vector<std::string>& arguments);

}  // namespace lumograph::testing
