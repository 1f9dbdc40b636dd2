#pragma once

#include <filesystem>
#include <string_view>

namespace lumograph::app {

// Whether a name read from a stored file may be joined to the storage folder: a plain
// file name, never empty, ".", "..", or anything with "/" or NUL in it.
bool isPlainFileName(std::string_view name);

// Whether a name read from the company profile may name the stored logo: a plain file
// name of the storage folder that is not hidden (the lock, partial files) and is none of
// its stored documents or folders. The application itself only writes "logo.png".
bool isLogoName(std::string_view name);

// Whether a name has the form of a photo copy made by the import or the sample report: a
// UUID in its 36-character text form (either letter case), "." and a picture type's
// extension.
bool isCopyName(std::string_view name);

// Removes one regular file (or a symbolic link itself), never a folder; failures are
// ignored. Returns whether it was removed.
bool removePlainFile(const std::filesystem::path& file);

}  // namespace lumograph::app
