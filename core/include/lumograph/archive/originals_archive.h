#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumograph/archive/zip_writer.h"
#include "lumograph/base/progress.h"
#include "lumograph/base/uuid.h"
#include "lumograph/model/report.h"

// The ZIP archive of a report's photo files, arranged in one numbered folder per section
// and named in report order: "01 Kitchen/Kitchen 001.jpg", "01 Kitchen/Kitchen 002
// before.jpg", "01 Kitchen/Kitchen 002 after.jpg", "02 Bath/Bath 001.png" ...
//
// Names come from users (section names, the photos' original file names), so every
// path is made safe for any extractor: each of its two components is at most 255 bytes
// of UTF-8 and never "." or "..", holds no "/" or "\" and no control character, and no
// two paths differ only in letter case.
//
// Stateless: every function may run on any thread; write() runs on the calling thread
// and calls the progress function there.
namespace lumograph::OriginalsArchive {

// One member of the archive: the photo whose file it holds, and its path inside the
// archive (folder, "/", file name).
struct Entry {
    Uuid photo;
    std::string path;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The members of the report's archive in report order: sections in list order, items in
// section order, a pair's before photo before its after photo. Sections without items
// get no folder (and use no folder number); photos of sections the report does not list
// get no entry.
std::vector<Entry> entries(const Report& report);

// Any text made usable as a file or folder name: "/ \ : * ? " < > |" and control and
// format characters become "-", blanks and full stops are trimmed at both ends, and the
// first 60 characters (grapheme clusters) are kept; "Section" when nothing is left.
// Never empty, never "." or "..".
std::string safeName(std::string_view text);

// Writes the archive of the report to `destination`: one member per entry whose photo has
// a file in `files` (the others are left out), with progress counted over those members.
// None on success, otherwise the writer's failure; nothing is then left at the
// destination but what was there before. A stop requested on `stop` ends it as
// ZipWriter::write() tells; `partialFile`, `finishing` and `unconfirmed` as for
// ZipWriter::write().
[[nodiscard]] std::optional<ZipWriter::Failure> write(const Report& report,
                                                      const std::unordered_map<Uuid, std::filesystem::path>& files,
                                                      const std::filesystem::path& destination,
                                                      const Progress& progress = {}, std::stop_token stop = {},
                                                      const std::filesystem::path& partialFile = {},
                                                      const Finishing& finishing = {},
                                                      std::error_code* unconfirmed = nullptr);

}  // namespace lumograph::OriginalsArchive

template <>
struct std::hash<lumograph::OriginalsArchive::Entry> {
    std::size_t operator()(const lumograph::OriginalsArchive::Entry& e) const noexcept;
};
