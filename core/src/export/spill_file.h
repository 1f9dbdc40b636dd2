#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/file_descriptor.h"

namespace lumograph {

// An unnamed temporary file that holds bytes an export needs again later, so that they
// do not stay in memory meanwhile. The file has no name in any folder and disappears with
// the object (or the process).
//
// Threads: append() and read() may be called from several threads at once.
class SpillFile {
public:
    // Where appended bytes lie in the file.
    struct Extent {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        friend bool operator==(const Extent&, const Extent&) = default;
    };

    // In the system's temporary folder ($TMPDIR or /tmp). Check usable() before use.
    SpillFile();

    bool usable() const { return fd_.get() >= 0; }
    // None when the bytes could not be written (a full disk): the caller keeps them.
    std::optional<Extent> append(std::span<const std::uint8_t> bytes);
    // None when the bytes cannot be read back.
    std::optional<std::vector<std::uint8_t>> read(Extent extent) const;

private:
    FileDescriptor fd_;
    std::mutex mutex_;
    std::uint64_t end_ = 0;  // where the next append goes
};

}  // namespace lumograph
