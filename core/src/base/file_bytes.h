#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace lumograph::files {

// The whole content of a regular file; none when it cannot be read.
std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& file);

// Replaces an existing file's content as a whole: the bytes go to a new file beside it,
// which takes the old file's permissions and is renamed over it. On failure the old file
// is untouched and the new one removed.
bool replaceContent(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace lumograph::files
