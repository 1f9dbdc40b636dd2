#include "base/file_bytes.h"

#include "base/file_descriptor.h"
#include "base/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace lumograph::files {

std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

bool replaceContent(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::optional<ReplacementFile> replacement = ReplacementFile::create(file);
    if (!replacement || replacement->setPermissions(info.st_mode & 07777) ||
        replacement->append(bytes.data(), bytes.size()) || replacement->finish()) {
        return false;
    }
    return replacement->replaceDestination();
}

}  // namespace lumograph::files
