#include "picture_data.h"

#include <QFile>
#include <QFileInfo>

#include <new>

namespace lumograph::app {
namespace {

// A named pipe or device would never end (or block the reader): regular files only.
bool openRegularFile(QFile& file, qint64 limit) {
    if (!QFileInfo(file.fileName()).isFile()) return false;
    return file.open(QIODevice::ReadOnly) && file.size() <= limit;
}

}  // namespace

std::optional<QByteArray> pictureBytes(const PictureData& data) {
    if (data.file.isEmpty()) return data.bytes;
    return readPictureFile(data.file);
}

std::optional<QByteArray> readPictureFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!openRegularFile(file, limit)) return std::nullopt;
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError || bytes.size() > limit) return std::nullopt;
    return bytes;
}

bool canReadPictureFile(const QString& path, qint64 limit) {
    QFile file(path);
    return openRegularFile(file, limit);
}

}  // namespace lumograph::app
