#include "base/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "lumograph/base/uuid.h"
#include "lumograph/text/character_prefix.h"

namespace lumograph {
namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

// ".<destination name>.<8 random hex digits>.part", kept within the 255 bytes a name
// may have.
std::string temporaryName(const std::filesystem::path& destination) {
    const std::string name = destination.filename().string();
    const std::string tag = Uuid::random().toString().substr(0, 8);
    std::string temporary(".");
    temporary.append(text::prefixWithinBytes(name, 200)).append(".").append(tag).append(".part");
    return temporary;
}

}  // namespace

std::optional<ReplacementFile> ReplacementFile::create(const std::filesystem::path& destination) {
    std::filesystem::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    // A clash with another writer's temporary name is astronomically unlikely; a few
    // tries cover it anyway.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::filesystem::path temporary = folder / temporaryName(destination);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return ReplacementFile(fd, std::move(temporary), destination);
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(other.fd_),
      temporary_(std::move(other.temporary_)),
      destination_(std::move(other.destination_)),
      size_(other.size_) {
    other.fd_ = -1;
    other.temporary_.clear();
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::error_code ReplacementFile::setPermissions(unsigned mode) {
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return lastError();
    return {};
}

std::error_code ReplacementFile::append(const void* bytes, std::size_t count) {
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(fd_, p, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        p += written;
        count -= static_cast<std::size_t>(written);
        size_ += static_cast<std::uint64_t>(written);
    }
    return {};
}

std::error_code ReplacementFile::overwrite(const void* bytes, std::size_t count, std::uint64_t offset) {
    if (offset > size_ || count > size_ - offset) return std::make_error_code(std::errc::invalid_argument);
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        p += written;
        count -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return {};
}

std::error_code ReplacementFile::finish() {
    // Flushed before the rename, so that a crash never leaves the destination holding a
    // name with no data behind it.
    if (::fsync(fd_) != 0) {
        std::error_code error = lastError();
        discard();
        return error;
    }
    ::close(fd_);
    fd_ = -1;
    return {};
}

bool ReplacementFile::replaceDestination() {
    if (fd_ >= 0 || temporary_.empty() || std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

}  // namespace lumograph
