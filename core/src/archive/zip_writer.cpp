#include "lumograph/archive/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <memory>

#include "base/file_descriptor.h"
#include "base/replacement_file.h"
#include "lumograph/archive/crc32.h"

namespace lumograph::ZipWriter {
namespace {

constexpr std::uint32_t limit32 = 0xFFFFFFFF;
constexpr std::uint16_t versionPlain = 20;
constexpr std::uint16_t versionZip64 = 45;
constexpr std::uint16_t versionMadeBy = 0x0314;  // format 2.0, host Unix
constexpr std::uint16_t flagUTF8Name = 0x0800;
constexpr std::uint32_t externalAttributes = 0x81A40000;  // regular file, rw-r--r--
constexpr std::size_t sliceBytes = 1 << 20;
// Progress counts the bytes copied, and for each member a little more for opening it and
// writing its headers. Finishing counts what may still wait to be flushed to the disk:
// ReplacementFile keeps no more than ReplacementFile::flushLag bytes unflushed.
constexpr std::int64_t memberWork = 64 * 1024;

const char* const cannotMake = "The ZIP file couldn’t be made there.";

void appendUInt16(std::uint16_t value, std::vector<std::uint8_t>& out) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendUInt32(std::uint32_t value, std::vector<std::uint8_t>& out) {
    appendUInt16(static_cast<std::uint16_t>(value), out);
    appendUInt16(static_cast<std::uint16_t>(value >> 16), out);
}

void appendUInt64(std::uint64_t value, std::vector<std::uint8_t>& out) {
    appendUInt32(static_cast<std::uint32_t>(value), out);
    appendUInt32(static_cast<std::uint32_t>(value >> 32), out);
}

void appendSignature(std::uint8_t third, std::uint8_t fourth, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), {0x50, 0x4B, third, fourth});
}

void appendName(const std::string& path, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), path.begin(), path.end());
}

std::uint32_t clamped32(std::uint64_t value) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, limit32)); }

Failure cannotRead(const std::filesystem::path& source) {
    std::filesystem::path name = source.filename();
    if (name.empty()) name = source.parent_path().filename();
    return {"“" + name.string() + "” couldn’t be read."};
}

Failure systemFailure(std::error_code error) { return {error.message() + "."}; }

Failure stoppedFailure() { return {"The ZIP file was not finished.", true}; }

// The DOS form of 1980-01-01 00:00, for a moment the calendar cannot place.
constexpr DosDateTime earliestDosDateTime{(1 << 5) | 1, 0};

// DOS fields of a moment given as whole seconds since the Unix epoch.
DosDateTime dosDateTimeOfUnixSeconds(std::time_t seconds) {
    // localtime_r splits in the proleptic Gregorian calendar of the C library, whatever
    // calendar the user's locale prefers.
    std::tm parts{};
    if (::localtime_r(&seconds, &parts) == nullptr) return earliestDosDateTime;
    const int year = std::clamp(parts.tm_year + 1900, 1980, 2107);
    const int month = parts.tm_mon + 1;
    // A leap second (tm_sec 60) stays within the minute's last two-second step.
    const int second = std::min(parts.tm_sec, 59);
    return {static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | parts.tm_mday),
            static_cast<std::uint16_t>(parts.tm_hour << 11 | parts.tm_min << 5 | second / 2)};
}


struct Copied {
    std::uint32_t crc = 0;
    std::optional<Failure> failure;
};

// The work of the whole archive, as progress counts it, and its share done so far;
// reported when it has grown by a thousandth at least, or a member is done.
class WorkCount {
public:
    WorkCount(const std::vector<Item>& items, const Progress& progress) : progress_(progress) {
        std::int64_t bytes = 0;
        for (const Item& item : items) {
            struct stat status{};
            if (::stat(item.source.c_str(), &status) == 0 && S_ISREG(status.st_mode)) bytes += status.st_size;
        }
        finishing_ = std::min<std::int64_t>(bytes, static_cast<std::int64_t>(ReplacementFile::flushLag)) + memberWork;
        total_ = bytes + memberWork * static_cast<std::int64_t>(items.size()) + finishing_;
    }

    void add(std::int64_t work, bool always) {
        // A file larger than it was when counted must not pass the finishing's share.
        done_ = std::min(done_ + work, total_ - finishing_);
        if (!progress_ || done_ <= reported_ || (!always && (done_ - reported_) * 1000 < total_)) return;
        reported_ = done_;
        progress_(done_, total_);
    }
    // Everything but the finishing is done.
    void beforeFinishing() { add(total_, true); }
    void finished() {
        if (progress_) progress_(total_, total_);
    }

private:
    const Progress& progress_;
    std::int64_t total_ = 0;
    std::int64_t finishing_ = 0;
    std::int64_t done_ = 0;
    std::int64_t reported_ = 0;
};

// Copies one member's data slice by slice behind its local header, computing its CRC on
// the way; fails when the file does not hold exactly the bytes its size promised.
Copied copyData(const FileDescriptor& source, std::uint64_t expectedSize, const std::filesystem::path& path,
                std::uint8_t* slice, ReplacementFile& out, const std::stop_token& stop, WorkCount& work) {
    Copied result;
    std::uint64_t copied = 0;
    for (;;) {
        if (stop.stop_requested()) {
            result.failure = stoppedFailure();
            return result;
        }
        const ssize_t got = ::read(source.get(), slice, sliceBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.failure = systemFailure({errno, std::system_category()});
            return result;
        }
        if (got == 0) break;
        const auto count = static_cast<std::size_t>(got);
        copied += count;
        // A file that grows while it is copied would outrun the sizes its header
        // promised; stop at once rather than copy a file that may never end.
        if (copied > expectedSize) {
            result.failure = cannotRead(path);
            return result;
        }
        result.crc = CRC32::update(result.crc, slice, count);
        if (std::error_code error = out.append(slice, count)) {
            result.failure = systemFailure(error);
            return result;
        }
        work.add(static_cast<std::int64_t>(count), false);
    }
    if (copied != expectedSize) result.failure = cannotRead(path);
    return result;
}

}  // namespace

bool needsZip64(std::uint64_t offset, std::uint64_t size) { return offset > 0xFFFFFFFE || size > 0xFFFFFFFE; }

bool needsZip64End(std::uint64_t memberCount, std::uint64_t directoryOffset, std::uint64_t directorySize) {
    return memberCount > 0xFFFE || directoryOffset > 0xFFFFFFFE || directorySize > 0xFFFFFFFE;
}

void appendLocalHeader(const MemberHeader& member, std::vector<std::uint8_t>& out) {
    appendSignature(0x03, 0x04, out);
    appendUInt16(member.zip64 ? versionZip64 : versionPlain, out);
    appendUInt16(flagUTF8Name, out);
    appendUInt16(0, out);  // stored
    appendUInt16(member.modified.time, out);
    appendUInt16(member.modified.date, out);
    appendUInt32(member.crc32, out);
    appendUInt32(member.zip64 ? limit32 : static_cast<std::uint32_t>(member.size), out);
    appendUInt32(member.zip64 ? limit32 : static_cast<std::uint32_t>(member.size), out);
    appendUInt16(static_cast<std::uint16_t>(member.path.size()), out);
    appendUInt16(member.zip64 ? 20 : 0, out);
    appendName(member.path, out);
    if (member.zip64) {
        appendUInt16(0x0001, out);
        appendUInt16(16, out);
        appendUInt64(member.size, out);  // uncompressed
        appendUInt64(member.size, out);  // compressed
    }
}

void appendCentralHeader(const MemberHeader& member, std::vector<std::uint8_t>& out) {
    appendSignature(0x01, 0x02, out);
    appendUInt16(versionMadeBy, out);
    appendUInt16(member.zip64 ? versionZip64 : versionPlain, out);
    appendUInt16(flagUTF8Name, out);
    appendUInt16(0, out);  // stored
    appendUInt16(member.modified.time, out);
    appendUInt16(member.modified.date, out);
    appendUInt32(member.crc32, out);
    appendUInt32(member.zip64 ? limit32 : static_cast<std::uint32_t>(member.size), out);
    appendUInt32(member.zip64 ? limit32 : static_cast<std::uint32_t>(member.size), out);
    appendUInt16(static_cast<std::uint16_t>(member.path.size()), out);
    appendUInt16(member.zip64 ? 28 : 0, out);
    appendUInt16(0, out);  // comment length
    appendUInt16(0, out);  // disk number
    appendUInt16(0, out);  // internal attributes
    appendUInt32(externalAttributes, out);
    appendUInt32(member.zip64 ? limit32 : static_cast<std::uint32_t>(member.offset), out);
    appendName(member.path, out);
    if (member.zip64) {
        appendUInt16(0x0001, out);
        appendUInt16(24, out);
        appendUInt64(member.size, out);  // uncompressed
        appendUInt64(member.size, out);  // compressed
        appendUInt64(member.offset, out);
    }
}

void appendEndRecords(std::uint64_t memberCount, std::uint64_t directoryOffset, std::uint64_t directorySize,
                      std::vector<std::uint8_t>& out) {
    if (needsZip64End(memberCount, directoryOffset, directorySize)) {
        appendSignature(0x06, 0x06, out);
        appendUInt64(44, out);  // the size of the rest of the record
        appendUInt16(versionMadeBy, out);
        appendUInt16(versionZip64, out);
        appendUInt32(0, out);  // this disk
        appendUInt32(0, out);  // disk of the central directory
        appendUInt64(memberCount, out);
        appendUInt64(memberCount, out);
        appendUInt64(directorySize, out);
        appendUInt64(directoryOffset, out);

        appendSignature(0x06, 0x07, out);
        appendUInt32(0, out);  // disk of the ZIP64 end record
        appendUInt64(directoryOffset + directorySize, out);
        appendUInt32(1, out);  // disks in total
    }
    const auto count16 = static_cast<std::uint16_t>(std::min<std::uint64_t>(memberCount, 0xFFFF));
    appendSignature(0x05, 0x06, out);
    appendUInt16(0, out);  // this disk
    appendUInt16(0, out);  // disk of the central directory
    appendUInt16(count16, out);
    appendUInt16(count16, out);
    appendUInt32(clamped32(directorySize), out);
    appendUInt32(clamped32(directoryOffset), out);
    appendUInt16(0, out);  // comment length
}

DosDateTime dosDateTime(DateTime moment) {
    const double seconds = std::floor(moment.unixSeconds());
    // Far beyond any year the format can hold, the C library's year overflows too.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e17) return earliestDosDateTime;
    return dosDateTimeOfUnixSeconds(static_cast<std::time_t>(seconds));
}

std::optional<Failure> write(const std::vector<Item>& items, const std::filesystem::path& destination,
                             const Progress& progress, std::stop_token stop, const std::filesystem::path& partialFile,
                             const Finishing& finishing, std::error_code* unconfirmed) {
    for (const Item& item : items) {
        if (item.path.size() > maxPathBytes) return Failure{cannotMake};
    }
    // A folder at the destination would only refuse the finished archive at the very end.
    struct stat existing{};
    if (::lstat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return Failure{cannotMake};

    std::optional<ReplacementFile> out =
        ReplacementFile::create(destination, ReplacementFile::Links::follow, nullptr, partialFile);
    if (!out) return Failure{cannotMake};

    const auto slice = std::make_unique_for_overwrite<std::uint8_t[]>(sliceBytes);
    std::vector<std::uint8_t> directory;
    std::vector<std::uint8_t> header;
    WorkCount work(items, progress);

    for (std::size_t i = 0; i < items.size(); ++i) {
        if (stop.stop_requested()) return stoppedFailure();
        const Item& item = items[i];
        // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
        FileDescriptor source(::open(item.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        struct stat status{};
        if (source.get() < 0 || ::fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
            return cannotRead(item.source);
        }

        MemberHeader member;
        member.path = item.path;
        member.modified = dosDateTimeOfUnixSeconds(status.st_mtim.tv_sec);
        member.offset = out->size();
        const auto expectedSize = static_cast<std::uint64_t>(status.st_size);
        member.zip64 = needsZip64(member.offset, expectedSize);

        header.clear();
        appendLocalHeader(member, header);
        if (std::error_code error = out->append(header.data(), header.size())) return systemFailure(error);

        const Copied copied = copyData(source, expectedSize, item.source, slice.get(), *out, stop, work);
        if (copied.failure) return copied.failure;

        member.crc32 = copied.crc;
        member.size = expectedSize;
        header.clear();
        appendLocalHeader(member, header);
        if (std::error_code error = out->overwrite(header.data(), header.size(), member.offset)) {
            return systemFailure(error);
        }
        appendCentralHeader(member, directory);
        work.add(memberWork, true);
    }

    if (stop.stop_requested()) return stoppedFailure();
    work.beforeFinishing();
    if (finishing) finishing();
    const std::uint64_t directoryOffset = out->size();
    const std::uint64_t directorySize = directory.size();
    appendEndRecords(items.size(), directoryOffset, directorySize, directory);
    if (std::error_code error = out->append(directory.data(), directory.size())) return systemFailure(error);
    if (std::error_code error = out->finish()) return systemFailure(error);
    // The flush may take seconds: a stop asked meanwhile still keeps the earlier file.
    if (stop.stop_requested()) return stoppedFailure();
    if (const std::error_code error = out->replaceDestination()) {
        if (!out->inPlace()) return Failure{cannotMake};
        if (unconfirmed != nullptr) *unconfirmed = error;
    }
    work.finished();
    return std::nullopt;
}

}  // namespace lumograph::ZipWriter
