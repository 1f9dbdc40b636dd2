/*
 * Encodes small pictures in memory, with the capture time as their only EXIF input, for tests to
 * use as bytes, as a QByteArray or as a file.
 */
#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>
#include <string>

#include "lumograph/metadata/photo_metadata.h"
#include "support/scratch_files.h"
#include "support/test_images.h"

namespace lumograph::app::testing {

// A small JPEG (or another format by suffix) taken at the given wall-clock time, or with
// no capture time at all.
inline lumograph::testing::Bytes photoBytes(std::optional<DateTime> captured, const std::string& suffix = ".jpg",
                                            int width = 32, int height = 24) {
    lumograph::testing::Bytes exif;
    if (captured) {
        if (auto block = PhotoMetadata::exifBlock(
                PhotoMetadata::imageProperties(captured, std::nullopt, std::nullopt, std::nullopt))) {
            exif = *block;
        }
    }
    // A failed encode yields empty bytes rather than stopping the test.
    return lumograph::testing::encodedImage(suffix, width, height, exif).value_or(lumograph::testing::Bytes{});
}

// Every time falls on one day, so at(9) sorts before at(10); hour and minute must form a valid
// time.
inline DateTime at(int hour, int minute = 0) { return *PhotoMetadata::date(2024, 3, 15, hour, minute, 0); }

// The content is JPEG whatever suffix the file name has.
inline void writePhotoFile(const std::filesystem::path& file, std::optional<DateTime> captured = std::nullopt) {
    std::filesystem::create_directories(file.parent_path());
    lumograph::testing::writeFile(file, photoBytes(captured));
}

inline QByteArray toQBytes(const lumograph::testing::Bytes& bytes) {
    // This constructor copies the bytes, so the result may outlive them.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace lumograph::app::testing
