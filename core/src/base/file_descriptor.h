#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace lumograph {

// An open file descriptor, closed when the object goes. Move-only.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }

    // -1 when opening failed.
    int get() const { return fd_; }

private:
    int fd_;
};

// Writes all the bytes to the descriptor, going on after an interruption or a short
// write; the first failure. `written` grows by what reached the file.
inline std::error_code writeAll(int fd, const void* bytes, std::size_t count, std::uint64_t& written) {
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t done = ::write(fd, p, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            return {errno, std::system_category()};
        }
        p += done;
        count -= static_cast<std::size_t>(done);
        written += static_cast<std::uint64_t>(done);
    }
    return {};
}

}  // namespace lumograph
