#include "stored_name.h"

#include <system_error>

namespace lumograph::app {

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool removePlainFile(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (error) return false;
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status)) return false;
    return std::filesystem::remove(file, error) && !error;
}

}  // namespace lumograph::app
