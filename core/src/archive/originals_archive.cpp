#include "lumograph/archive/originals_archive.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "lumograph/base/hashing.h"
#include "lumograph/text/character_prefix.h"
#include "lumograph/text/text_rules.h"
#include "lumograph/text/unicode_scalars.h"

namespace lumograph::OriginalsArchive {
namespace {

// The longest name most file systems accept (ext4, APFS, NTFS in their own units),
// counted in UTF-8 bytes so that it holds everywhere.
constexpr std::size_t maxComponentBytes = 255;
constexpr std::size_t maxNameCharacters = 60;
constexpr const char* fallbackName = "Section";

bool isReserved(char32_t c) {
    switch (c) {
        case U'/': case U'\\': case U':': case U'*': case U'?':
        case U'"': case U'<': case U'>': case U'|':
            return true;
        default:
            return false;
    }
}

std::size_t decimalDigits(std::size_t value) {
    std::size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// The text after the last "." of the last path component; none for a name without a
// dot, a name whose only dot leads it (".profile") or ends it ("photo.").
std::string_view pathExtension(std::string_view name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    if (std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

// An extension reduced to ASCII letters and digits, lower-cased: whatever else an
// imported file's name carried cannot reach the archive.
std::string cleanExtension(std::string_view extension) {
    std::string clean;
    for (char c : extension) {
        if (c >= 'A' && c <= 'Z') clean.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) clean.push_back(c);
    }
    return clean;
}

std::string extensionOf(const ReportPhoto& photo) {
    std::string extension = cleanExtension(pathExtension(photo.originalName));
    if (extension.empty()) extension = cleanExtension(pathExtension(photo.file));
    return extension;
}

// `head` + `label` + `tail`, with the label cut between characters so that the whole
// stays within maxComponentBytes. Heads and tails are short ASCII.
std::string fitted(std::string_view head, std::string_view label, std::string_view tail) {
    const std::size_t fixed = head.size() + tail.size();
    const std::size_t room = fixed < maxComponentBytes ? maxComponentBytes - fixed : 0;
    std::string name(head);
    name += text::prefixWithinBytes(label, room);
    name += tail;
    return name;
}

// The end of a file name: " 007 before-2" and ".jpg". An absurdly long extension is cut
// so that the number and its suffixes always fit.
std::string fileNameTail(std::string_view stemEnd, std::string_view extension) {
    std::string tail(stemEnd);
    if (!extension.empty() && tail.size() + 1 < maxComponentBytes) {
        tail += '.';
        tail += extension.substr(0, maxComponentBytes - tail.size());
    }
    return tail;
}

}  // namespace

std::string safeName(std::string_view text) {
    std::u32string scalars = text::decodedUTF8(text);
    for (char32_t& c : scalars) {
        if (isReserved(c) || text::isControlOrFormat(c)) c = U'-';
    }
    auto trimmed = [](char32_t c) { return c == U'.' || text::isWhitespace(c); };
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && trimmed(scalars[begin])) ++begin;
    while (end > begin && trimmed(scalars[end - 1])) --end;
    const std::string cleaned = text::encodedUTF8(std::u32string_view(scalars).substr(begin, end - begin));
    const std::string_view kept = text::firstCharacters(cleaned, maxNameCharacters);
    return kept.empty() ? std::string(fallbackName) : std::string(kept);
}

std::vector<Entry> entries(const Report& report) {
    const std::size_t width = std::max<std::size_t>(3, decimalDigits(report.photos.size()));

    std::unordered_map<Uuid, const ReportPhoto*> photoByID;
    photoByID.reserve(report.photos.size());
    for (const ReportPhoto& photo : report.photos) photoByID.try_emplace(photo.id, &photo);

    std::unordered_set<std::string> usedPaths;  // lower-cased
    std::vector<Entry> result;
    int folderNumber = 0;
    for (const ReportSection& section : report.sections) {
        const std::vector<ReportItem> items = report.itemsIn(section.id);
        if (items.empty()) continue;
        ++folderNumber;
        const std::string label = safeName(section.name.empty() ? fallbackName : section.name);
        const std::string folder = fitted(fmt::format("{:02d} ", folderNumber), label, "");

        for (std::size_t k = 0; k < items.size(); ++k) {
            const ReportItem& item = items[k];
            const std::string number = fmt::format("{:0{}d}", k + 1, width);
            for (const Uuid& id : item.photoIDs()) {
                const auto found = photoByID.find(id);
                if (found == photoByID.end()) continue;
                const std::string extension = extensionOf(*found->second);
                std::string stemEnd = " " + number;
                if (item.isPair()) stemEnd += id == item.first ? " before" : " after";
                for (int copy = 1;; ++copy) {
                    const std::string suffix = copy == 1 ? std::string() : fmt::format("-{}", copy);
                    std::string path = folder + "/" + fitted("", label, fileNameTail(stemEnd + suffix, extension));
                    if (usedPaths.insert(text::lowercased(path)).second) {
                        result.push_back({id, std::move(path)});
                        break;
                    }
                }
            }
        }
    }
    return result;
}

std::optional<ZipWriter::Failure> write(const Report& report, const std::unordered_map<Uuid, std::filesystem::path>& files,
                                        const std::filesystem::path& destination, const Progress& progress,
                                        std::stop_token stop, const std::filesystem::path& partialFile,
                                        const Finishing& finishing, std::error_code* unconfirmed) {
    std::vector<ZipWriter::Item> items;
    for (Entry& entry : entries(report)) {
        const auto file = files.find(entry.photo);
        if (file != files.end()) items.push_back({file->second, std::move(entry.path)});
    }
    return ZipWriter::write(items, destination, progress, std::move(stop), partialFile, finishing, unconfirmed);
}

}  // namespace lumograph::OriginalsArchive

std::size_t std::hash<lumograph::OriginalsArchive::Entry>::operator()(
    const lumograph::OriginalsArchive::Entry& e) const noexcept {
    return lumograph::hashAll(e.photo, e.path);
}
