#include "kept_thumbnails.h"

#include <QFile>
#include <QSaveFile>

#include <string>
#include <system_error>
#include <vector>

#include "lumograph/image/photo_images.h"
#include "stored_name.h"

namespace lumograph::app::KeptThumbnails {

namespace {

namespace fs = std::filesystem;

constexpr const char* suffix = ".thumb";
// Far more than any 400-pixel picture packs into: a larger file is not one of ours.
constexpr qint64 largestKept = 8 * 1024 * 1024;

QString qPath(const fs::path& path) { return QFile::decodeName(path.c_str()); }

}  // namespace

fs::path folderBeside(const fs::path& originals) { return originals.parent_path() / "Thumbnails"; }

fs::path fileFor(const fs::path& folder, const fs::path& copy) {
    return folder / (copy.filename().string() + suffix);
}

ImageRef read(const fs::path& folder, const fs::path& copy) {
    const fs::path kept = fileFor(folder, copy);
    std::error_code error;
    // Only a regular file of our own size is read: never a FIFO or a device that would block.
    if (!fs::is_regular_file(fs::symlink_status(kept, error)) || error) return nullptr;
    QFile file(qPath(kept));
    if (file.size() > largestKept || !file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.read(largestKept + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > largestKept) return nullptr;
    return StoredImage::fromPacked(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool write(const fs::path& folder, const fs::path& copy, const StoredImage& image) {
    if (image.packed.empty()) return false;
    std::error_code error;
    fs::create_directories(folder, error);
    // Unbuffered, so that a short write shows here and not as an empty file after commit().
    QSaveFile file(qPath(fileFor(folder, copy)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const auto size = static_cast<qint64>(image.packed.size());
    if (file.write(reinterpret_cast<const char*>(image.packed.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

ImageRef make(const fs::path& folder, const fs::path& copy) {
    std::optional<Bitmap> bitmap = PhotoImages::thumbnail(copy, PhotoImages::previewPixels);
    if (!bitmap) return nullptr;
    ImageRef image = StoredImage::packing(std::move(*bitmap));
    if (image) write(folder, copy, *image);
    return image;
}

ImageRef load(const fs::path& folder, const fs::path& copy) {
    if (ImageRef kept = read(folder, copy)) return kept;
    return make(folder, copy);
}

void remove(const fs::path& folder, const fs::path& copy) { removePlainFile(fileFor(folder, copy)); }

std::size_t sweep(const fs::path& folder, const fs::path& originals) {
    std::error_code error;
    std::vector<fs::path> gone;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::size_t at = name.find(suffix);
        const std::string copy = at == std::string::npos ? std::string() : name.substr(0, at);
        std::error_code missing;
        if (isPlainFileName(copy) && fs::exists(fs::symlink_status(originals / copy, missing))) continue;
        gone.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const fs::path& file : gone) removed += removePlainFile(file) ? 1 : 0;
    return removed;
}

}  // namespace lumograph::app::KeptThumbnails
