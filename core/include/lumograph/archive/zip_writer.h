#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include "lumograph/base/date_time.h"
#include "lumograph/base/finishing.h"
#include "lumograph/base/progress.h"

// Writes ZIP archives (the PKWARE application note format) of existing files, each
// stored uncompressed under its own path, with UTF-8 names, host Unix, permissions 0644
// and the DOS date and time of the file's modification. Members or archives beyond the
// format's 32-bit limits get the ZIP64 extensions. Files stream through in 1 MiB slices,
// so memory stays at one slice plus the central directory whatever the sizes.
//
// The archive is written beside its destination under a temporary name and moved over
// the destination only when it is complete and on the disk: a failed write (a write-back
// failure the disk reports on the way too) leaves nothing behind, and a file that was at
// the destination before stays as it was.
//
// Stateless: every function may run on any thread. write() runs on the calling thread
// and calls the progress function there.
namespace lumograph::ZipWriter {

// Why an archive was not written: one English sentence for the user, or that it was
// stopped on request (then there is nothing to tell the user).
struct Failure {
    std::string message;
    bool stopped = false;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// One member: the file whose bytes it holds, and its path inside the archive ("/"
// between folders and name, written unchanged in UTF-8).
struct Item {
    std::filesystem::path source;
    std::string path;

    friend bool operator==(const Item&, const Item&) = default;
};

// A moment as the ZIP format stores it: date = (year - 1980) * 512 + month * 32 + day,
// time = hour * 2048 + minute * 32 + second / 2.
struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;

    friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

// What the two headers of one member record.
struct MemberHeader {
    std::string path;
    DosDateTime modified;
    std::uint32_t crc32 = 0;
    std::uint64_t size = 0;    // stored, so compressed and uncompressed alike
    std::uint64_t offset = 0;  // of the local header, from the start of the archive
    bool zip64 = false;

    friend bool operator==(const MemberHeader&, const MemberHeader&) = default;
};

// A member needs the ZIP64 fields when its local header starts, or its size reaches,
// beyond 0xFFFFFFFE (0xFFFFFFFF itself means "see the ZIP64 field").
bool needsZip64(std::uint64_t offset, std::uint64_t size);

// The archive needs the ZIP64 end records when it has more than 0xFFFE members or its
// central directory starts, or is larger than, 0xFFFFFFFE.
bool needsZip64End(std::uint64_t memberCount, std::uint64_t directoryOffset, std::uint64_t directorySize);

// The local file header: 30 bytes, the name, and for a ZIP64 member a 20-byte extra field.
void appendLocalHeader(const MemberHeader& member, std::vector<std::uint8_t>& out);

// The central directory header: 46 bytes, the name, and for a ZIP64 member a 28-byte
// extra field.
void appendCentralHeader(const MemberHeader& member, std::vector<std::uint8_t>& out);

// The records after the central directory: the ZIP64 end record and its locator when
// needsZip64End(), then the end of central directory record.
void appendEndRecords(std::uint64_t memberCount, std::uint64_t directoryOffset, std::uint64_t directorySize,
                      std::vector<std::uint8_t>& out);

// The moment in the Gregorian calendar and the current local time zone, whatever
// calendar the user prefers. Years before 1980 count as 1980 and years after 2107 as
// 2107, month and day unchanged; a moment the calendar cannot place is 1980-01-01 00:00.
DosDateTime dosDateTime(DateTime moment);

// The longest member path the format can name, in UTF-8 bytes.
inline constexpr std::size_t maxPathBytes = 0xFFFF;

// Writes the archive of `items`, in order, to `destination`. `progress` (when given) hears
// (work done, total work) after each member and whenever the work has grown by a thousandth
// within a member: the work is the bytes of the files (their sizes when the write starts),
// a little more for each member, and the finishing. When every member is written, progress
// reports the work before the finishing and `finishing` (when given) is called; the file is
// then completed and flushed to the disk, and once it is in place progress reports the
// whole. Returns none on success, otherwise the failure:
// - "The ZIP file couldn’t be made there." when the archive cannot be created, or cannot
//   be put in place at the end (also for a path longer than maxPathBytes);
// - "“<name>” couldn’t be read." when a source cannot be opened, is not a regular file,
//   or does not hold as many bytes as its size said when it was opened (it changed while
//   it was copied);
// - the system's description of any other read or write error;
// - a failure marked `stopped` when a stop was requested on `stop` (from any thread): it is
//   seen between members, between the slices of a member, and once the finished file is
//   flushed, just before it would be moved into place.
// When the archive has been moved into place but the disk did not confirm the move (its
// folder's sync failed: a power cut may still bring back the earlier file), it is a
// success, and `unconfirmed`, when given, gets the system's reason.
// `partialFile`: the name of the partial file the archive is written to before it is
// moved into place (from files::partialFileFor(), noted by the caller); empty for one
// picked by the writer, which then also removes the destination's leftovers.
[[nodiscard]] std::optional<Failure> write(const std::vector<Item>& items, const std::filesystem::path& destination,
                                           const Progress& progress = {}, std::stop_token stop = {},
                                           const std::filesystem::path& partialFile = {},
                                           const Finishing& finishing = {}, std::error_code* unconfirmed = nullptr);

}  // namespace lumograph::ZipWriter
