#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumograph::app {

// The bytes of a picture that comes as data rather than as a chosen file: held in memory
// (dropped image data), or left in a file that the import copies when it comes to the
// picture (a picture from the picker), so that a large pick never holds more than the
// pictures being copied.
struct PictureData {
    // The bytes, when they are held in memory.
    QByteArray bytes;
    // Otherwise the file that holds them; empty when they are held.
    QString file = {};

    friend bool operator==(const PictureData&, const PictureData&) = default;
};

// Picture files larger than this are refused, not read.
inline constexpr qint64 maximumPictureBytes = qint64{1} << 30;

// Whether the file is a regular file of at most `limit` bytes that can be opened for
// reading, found without reading it.
bool canReadPictureFile(const QString& path, qint64 limit = maximumPictureBytes);

// The bytes that tell the picture's type: all of them when held, else the first 64 KiB of
// its file (every signature, and the leading type box of an ISO media file, lie well within
// them). None when the file cannot be read (as canReadPictureFile()).
std::optional<QByteArray> pictureHead(const PictureData& data);

}  // namespace lumograph::app
