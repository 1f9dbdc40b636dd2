#include "kept_thumbnails.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lumograph/base/file_bytes.h"
#include "lumograph/base/uuid.h"
#include "lumograph/image/compact_picture.h"
#include "lumograph/image/photo_images.h"
#include "stored_name.h"

namespace lumograph::app::KeptThumbnails {

namespace {

namespace fs = std::filesystem;

constexpr const char* suffix = ".thumb";
// Far more than any 400-pixel picture packs into: a larger file is not one of ours.
constexpr std::uint64_t largestKept = 8 * 1024 * 1024;
// The longest side a kept thumbnail may claim: ours are at most previewPixels, and a
// little room is left for rounding. A larger claim is damage, never decoded.
constexpr std::int64_t longestKeptSide = PhotoImages::previewPixels + 8;

// Whether a kept thumbnail's claimed size is one a thumbnail may have.
bool thumbnailSized(std::int64_t width, std::int64_t height) {
    return width <= longestKeptSide && height <= longestKeptSide;
}

// The copy's thumbnail made from the copy and packed (decoded when it cannot be packed),
// and whether it was kept.
std::pair<ImageRef, bool> makePacked(const fs::path& folder, const fs::path& copy) {
    std::optional<Bitmap> bitmap = PhotoImages::thumbnail(copy, PhotoImages::previewPixels);
    if (!bitmap) return {nullptr, false};
    ImageRef image = StoredImage::packing(std::move(*bitmap));
    const bool kept = image && write(folder, copy, *image);
    return {std::move(image), kept};
}

// The copy's file name a kept thumbnail's name stands for; empty when the name is not one
// of a kept thumbnail.
std::string copyNameOf(std::string_view name) {
    if (!name.ends_with(suffix)) return {};
    std::string copy(name.substr(0, name.size() - std::string_view(suffix).size()));
    return isPlainFileName(copy) && !copy.starts_with('.') ? copy : std::string();
}

// Whether the name is one write() gives its partial file: "." + a kept thumbnail's name +
// "." + an identifier + ".part".
bool isPartialName(std::string_view name) {
    constexpr std::string_view part = ".part";
    constexpr std::size_t idLength = 36;
    if (!name.starts_with('.') || !name.ends_with(part) || name.size() < 1 + idLength + 1 + part.size()) return false;
    const std::string_view rest = name.substr(1, name.size() - 1 - part.size());
    const std::size_t dot = rest.size() - idLength - 1;
    if (rest[dot] != '.' || !Uuid::parse(rest.substr(dot + 1))) return false;
    return !copyNameOf(rest.substr(0, dot)).empty();
}

}  // namespace

fs::path folderBeside(const fs::path& originals) { return originals.parent_path() / "Thumbnails"; }

fs::path fileFor(const fs::path& folder, const fs::path& copy) {
    return folder / (copy.filename().string() + suffix);
}

ImageRef read(const fs::path& folder, const fs::path& copy) {
    // Only a regular file of our own size is read: never a FIFO or a device that would block.
    std::optional<std::vector<std::uint8_t>> bytes = files::readAll(fileFor(folder, copy), largestKept);
    if (!bytes) return nullptr;
    ImageRef image = StoredImage::fromPacked(std::move(*bytes));
    if (!image || !thumbnailSized(image->width(), image->height())) return nullptr;
    return image;
}

ImageRef find(const fs::path& folder, const fs::path& copy) {
    std::optional<files::FileStart> start = files::readStart(fileFor(folder, copy), CompactPicture::headerSize);
    if (!start || start->size > largestKept) return nullptr;
    std::optional<PixelSize> size = CompactPicture::framedSize(start->bytes, start->size);
    if (!size || !thumbnailSized(size->width, size->height)) return nullptr;
    return StoredImage::kept(copy, static_cast<int>(size->width), static_cast<int>(size->height));
}

ImageRef fetch(const fs::path& copy) {
    const fs::path folder = folderBeside(copy.parent_path());
    if (ImageRef kept = read(folder, copy)) return kept;
    return makePacked(folder, copy).first;
}

bool write(const fs::path& folder, const fs::path& copy, const StoredImage& image) {
    if (image.packed.empty()) return false;
    std::error_code error;
    // A new folder, and its name beside the copies' folder, reach the disk with it. The
    // folder above holds the report too: a failure of its sync, which the system tells only
    // once, is handed on to the report's next save.
    if (fs::create_directories(folder, error)) {
        files::syncFolderHandingOn(folder);
        files::syncFolderHandingOn(folder.parent_path());
    }
    // Written whole under a name of its own, then renamed: a write cut short never takes
    // the kept name. A cache needs no flush to the disk; its checksum refuses what a crash
    // damaged.
    const fs::path kept = fileFor(folder, copy);
    std::string hidden(".");
    hidden.append(kept.filename().string()).append(".").append(Uuid::random().toString()).append(".part");
    const fs::path partial = folder / hidden;
    if (files::writeNewFile(partial, image.packed)) return false;
    fs::rename(partial, kept, error);
    if (!error) return true;
    removePlainFile(partial);
    return false;
}

ImageRef make(const fs::path& folder, const fs::path& copy) {
    auto [image, kept] = makePacked(folder, copy);
    if (!kept) return image;
    return StoredImage::kept(copy, image->width(), image->height());
}

void remove(const fs::path& folder, const fs::path& copy) { removePlainFile(fileFor(folder, copy)); }

std::size_t sweep(const fs::path& folder, const fs::path& originals) {
    // Both folders are opened as they are, never through a link: a link there leads to
    // files that are not ours.
    const int kept = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (kept < 0) return 0;
    DIR* listing = ::fdopendir(kept);
    if (listing == nullptr) {
        ::close(kept);
        return 0;
    }
    const int copies = ::open(originals.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::vector<std::string> gone;
    while (copies >= 0) {
        const dirent* entry = ::readdir(listing);
        if (entry == nullptr) break;
        const std::string_view name(entry->d_name);
        struct stat info {};
        if (::fstatat(kept, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (isPartialName(name)) {
            gone.emplace_back(name);
            continue;
        }
        const std::string copy = copyNameOf(name);
        if (copy.empty()) continue;
        struct stat copyInfo {};
        if (::fstatat(copies, copy.c_str(), &copyInfo, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            gone.emplace_back(name);
        }
    }
    std::size_t removed = 0;
    for (const std::string& name : gone) removed += ::unlinkat(kept, name.c_str(), 0) == 0 ? 1 : 0;
    if (copies >= 0) ::close(copies);
    ::closedir(listing);
    return removed;
}

}  // namespace lumograph::app::KeptThumbnails
