/*
 * Remembers a file's content together with its inode, size and modification time. note() records
 * both, and holds() compares them with the bytes offered and a fresh stamp.
 */
#include "stored_document.h"

#include <QFile>

#include <sys/stat.h>

namespace lumograph::app {

bool StoredDocument::holds(const QString& path, std::string_view bytes) const {
    // The file is looked at last, only once the bytes match.
    return encoded && !encoded->empty() && *encoded == bytes && stampOf(path) == stamp;
}

void StoredDocument::note(const QString& path, std::string bytes) {
    encoded = std::make_shared<const std::string>(std::move(bytes));
    stamp = stampOf(path);
}

std::optional<StoredDocument::Stamp> StoredDocument::stampOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // 2 s and 5 ns become 2'000'000'005.
    return Stamp{static_cast<std::uint64_t>(info.st_ino), static_cast<std::uint64_t>(info.st_size),
                 static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace lumograph::app
