#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumograph::app {

// One photo to import: a chosen file, or picture bytes held in memory.
struct ImportJob {
    // The file to copy; "/" for a job made from bytes (never read).
    QString source;
    // The section the photo goes to, by name; none for a loose photo.
    std::optional<QString> section;
    // The picture's bytes when it comes from memory; none for a file.
    std::optional<QByteArray> data;
    // What the user sees: the file's name with its extension, or "Photo N" for bytes.
    QString name;

    friend bool operator==(const ImportJob&, const ImportJob&) = default;
};

}  // namespace lumograph::app
