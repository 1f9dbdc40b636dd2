/*
 * Decides which names may stand for stored files, and removes such files. The name checks look at
 * the text alone and never at the disk; isLogoName() builds on isPlainFileName() and narrows it.
 */
#include "stored_name.h"

#include <system_error>

#include "lumograph/base/uuid.h"
#include "lumograph/image/image_types.h"

namespace lumograph::app {

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool isLogoName(std::string_view name) {
    if (!isPlainFileName(name) || name.starts_with('.')) return false;
    for (std::string_view stored : {"company.json", "templates.json", "journal.json", "Report"}) {
        if (name == stored) return false;
    }
    return true;
}

bool isCopyName(std::string_view name) {
    constexpr std::size_t uuidLength = 36;
    // The shortest length let through is 38: 36 for the UUID, the dot and one more character.
    // Testing it first keeps the index in range.
    if (name.size() < uuidLength + 2 || name[uuidLength] != '.') return false;
    const std::string_view extension = name.substr(uuidLength + 1);
    // A second dot is refused, so a UUID followed by ".a.png" is no copy name.
    return Uuid::parse(name.substr(0, uuidLength)) && extension.find('.') == std::string_view::npos &&
           ImageTypes::isImageFileName(name);
}

bool removePlainFile(const std::filesystem::path& file) {
    std::error_code error;
    // Looks at the link itself, not at its target.
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (error) return false;
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status)) return false;
    return std::filesystem::remove(file, error) && !error;
}

}  // namespace lumograph::app
