#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumograph::app {

// What the model knows a stored document's file holds: the encoding it was last read or
// written with, and the file as it was then (its inode, size and modification time). A
// save of the same encoding into a file that has not changed since writes nothing, so a
// quit or a launch with nothing changed never touches the disk; a file changed, replaced
// or removed behind the model's back is written again.
//
// A plain value of the main thread. The encoding is shared, never changed: a copy handed to
// a background save costs nothing, however large the document.
struct StoredDocument {
    struct Stamp {
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // None when unknown: the next save writes.
    std::shared_ptr<const std::string> encoded;
    // None when there was no regular file.
    std::optional<Stamp> stamp;

    // Whether the file at `path` still holds `bytes`.
    bool holds(const QString& path, std::string_view bytes) const;
    // Notes that the file at `path` holds `bytes` now.
    void note(const QString& path, std::string bytes);
    // The stamp of the regular file at `path` (never through a link); none for anything
    // else.
    static std::optional<Stamp> stampOf(const QString& path);
};

}  // namespace lumograph::app
