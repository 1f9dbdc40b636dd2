#pragma once

#include <QString>

#include <optional>

#include "picture_data.h"

namespace lumograph::app {

// One photo to import: a chosen file, or picture data (dropped image data, a picture from
// the picker), which is named "Photo N" and by its picture type rather than by a file name.
struct ImportJob {
    // The file to copy; "/" for a job made from picture data (never read).
    QString source;
    // The section the photo goes to, by name; none for a loose photo.
    std::optional<QString> section;
    // The picture's data for a photo that comes as data; none for a chosen file.
    std::optional<PictureData> data;
    // What the user sees: the file's name with its extension, or "Photo N" for bytes.
    QString name;

    friend bool operator==(const ImportJob&, const ImportJob&) = default;
};

}  // namespace lumograph::app
