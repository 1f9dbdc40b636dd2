/*
 * Passes the bytes to an atomic write and turns its error code into text for the user. The path
 * goes through Qt's file name encoding first, and the bytes are viewed in place, not copied.
 */
#include "stored_file.h"

#include <QFile>

#include <cstdint>
#include <filesystem>
#include <span>

#include "lumograph/base/file_bytes.h"

namespace lumograph::app {

std::optional<QString> writeStoredFile(const QString& path, std::string_view bytes) {
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const std::error_code error = files::writeAtomically(
        file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), files::AtLink::replace);
    // Here none means success.
    if (!error) return std::nullopt;
    return describe(error);
}

QString describe(const std::error_code& error) { return QString::fromLocal8Bit(error.message()); }

}  // namespace lumograph::app
