/*
 * Gives a test a folder of its own and moves whole files in and out as raw bytes.
 */
#include "support/scratch_files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumograph::testing {

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp() replaces the six X's in place, so it needs this writable string, which afterwards
    // holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumograph-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // Errors land in a code that is dropped, since a destructor must not throw. Owner rights come
    // back first, because a folder without them can be neither listed nor emptied.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> TemporaryDirectory::names() const {
    std::set<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) result.insert(entry.path().filename().string());
    return result;
}

void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
    writeFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void writeFile(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

Bytes readFile(const std::filesystem::path& file) {
    const std::string text = readText(file);
    return Bytes(text.begin(), text.end());
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reading through the stream buffer keeps whitespace and line ends. A file that did not open
    // yields the end iterator at once, hence an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace lumograph::testing
