#include "picture_data.h"

#include <QFile>
#include <QFileInfo>

namespace lumograph::app {
namespace {

constexpr qint64 headBytes = 64 * 1024;

// A named pipe or device would never end (or block the reader): regular files only.
bool openPictureFile(QFile& file, qint64 limit) {
    if (!QFileInfo(file.fileName()).isFile()) return false;
    return file.open(QIODevice::ReadOnly) && file.size() <= limit;
}

}  // namespace

bool canReadPictureFile(const QString& path, qint64 limit) {
    QFile file(path);
    return openPictureFile(file, limit);
}

std::optional<QByteArray> pictureHead(const PictureData& data) {
    if (data.file.isEmpty()) return data.bytes;
    QFile file(data.file);
    if (!openPictureFile(file, maximumPictureBytes)) return std::nullopt;
    QByteArray head = file.read(headBytes);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return head;
}

}  // namespace lumograph::app
