/*
 * Keeps byte blocks in a temporary file and reads them back by extent. An append reserves its
 * range under the mutex and writes outside it, so threads can write side by side into ranges that
 * do not overlap. The returned extent is the only record of where the bytes lie, so the caller
 * must keep it for read().
 */
#include "export/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace lumograph {
namespace {

int openUnnamed() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // File systems without unnamed files: make one with a name and remove the name.
    std::string name = (folder / "lumograph-export-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    // The open descriptor keeps the data reachable after the name is gone.
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

}  // namespace

SpillFile::SpillFile() : fd_(openUnnamed()) {}

std::optional<SpillFile::Extent> SpillFile::append(std::span<const std::uint8_t> bytes) {
    if (!usable()) return std::nullopt;
    Extent extent;
    {
        std::lock_guard lock(mutex_);
        extent = {end_, bytes.size()};
        // With end_ at 100, a 40-byte append takes {100, 40} and the next one starts at 140, even
        // before these bytes are written.
        end_ += bytes.size();
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(extent.offset + done));
        if (wrote < 0 && errno == EINTR) continue;
        // The space stays reserved: a later append never overlaps it.
        if (wrote <= 0) return std::nullopt;
        done += static_cast<std::size_t>(wrote);
    }
    return extent;
}

std::optional<std::vector<std::uint8_t>> SpillFile::read(Extent extent) const {
    if (!usable()) return std::nullopt;
    std::vector<std::uint8_t> bytes(extent.size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(extent.offset + done));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ends inside the extent, so a partial block is never returned.
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace lumograph
