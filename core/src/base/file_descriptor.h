#pragma once

#include <unistd.h>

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

}  // namespace lumograph
