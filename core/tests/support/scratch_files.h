#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A scratch folder for a test and small helpers to put files in it and read them back.
namespace lumograph::testing {

using Bytes = std::vector<std::uint8_t>;

// A new folder under the system's temporary folder, removed with everything in it (even
// after a test took away its permissions).
class TemporaryDirectory {
public:
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names in the folder, sorted: what a failed write must not have added to.
    std::set<std::string> names() const;

private:
    std::filesystem::path path_;
};

// Writes the whole file; throws when it cannot.
void writeFile(const std::filesystem::path& file, const Bytes& bytes);
void writeFile(const std::filesystem::path& file, std::string_view text);

// The whole content of a file; empty when it cannot be read.
Bytes readFile(const std::filesystem::path& file);
std::string readText(const std::filesystem::path& file);

}  // namespace lumograph::testing
