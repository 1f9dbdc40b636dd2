#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lumograph/base/date_time.h"
#include "lumograph/model/gps_point.h"

namespace lumograph {

// What the report knows about one photo file, read once at import.
struct PhotoMeta {
    // The camera's wall-clock reading stored as if it were UTC, with the sub-second
    // fraction when the file gives one. Always formatted in UTC.
    std::optional<DateTime> captured;
    // The camera's UTC offset text exactly as the file gives it ("+02:00"); never applied.
    std::optional<std::string> offset;
    std::optional<GPSPoint> gps;
    // Size as displayed, after the file's orientation; 0 when unknown.
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::optional<std::string> camera;

    friend bool operator==(const PhotoMeta&, const PhotoMeta&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::PhotoMeta> {
    std::size_t operator()(const lumograph::PhotoMeta& m) const noexcept;
};
