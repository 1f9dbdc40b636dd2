#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumograph::app {

// The bytes of a picture that comes as data rather than as a chosen file: held in memory
// (dropped image data), or left in a file and read only when the import needs them (a
// picture from the picker), so that a large pick never holds more than the pictures being
// copied.
struct PictureData {
    // The bytes, when they are held in memory.
    QByteArray bytes;
    // Otherwise the file that holds them; empty when they are held.
    QString file = {};

    friend bool operator==(const PictureData&, const PictureData&) = default;
};

// Picture files larger than this are refused, not read.
inline constexpr qint64 maximumPictureBytes = qint64{1} << 30;

// The picture's bytes: those held, or what its file holds now; none when the file is not a
// regular file of at most `maximumPictureBytes` or cannot be read.
std::optional<QByteArray> pictureBytes(const PictureData& data);

// The bytes of a regular file no larger than `limit`; none otherwise.
std::optional<QByteArray> readPictureFile(const QString& path, qint64 limit = maximumPictureBytes);

// Whether readPictureFile() would give the file's bytes now, found without reading them.
bool canReadPictureFile(const QString& path, qint64 limit = maximumPictureBytes);

}  // namespace lumograph::app
