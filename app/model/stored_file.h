#pragma once

#include <QString>

#include <optional>
#include <string_view>
#include <system_error>

namespace lumograph::app {

// Writes the bytes as the new content of a stored file, atomically: the file changes only
// once every byte reached the disk, and keeps what it held otherwise. A symbolic link in
// the file's place is replaced, never written through. The system's description of the
// failure, or none when the file was written.
std::optional<QString> writeStoredFile(const QString& path, std::string_view bytes);

// The system's description of a failure, as the user reads it.
QString describe(const std::error_code& error);

}  // namespace lumograph::app
