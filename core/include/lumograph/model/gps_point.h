#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumograph {

// Where a photo was taken. Positions read from image files are always within range and
// never exactly (0, 0); positions read back from a report file are taken as they stand.
struct GPSPoint {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
    std::optional<double> altitude;  // metres, below sea level negative; never shown

    // "%.4f,%.4f" of latitude and longitude: photos with the same key share a looked-up
    // address (four decimals are about 11 metres).
    std::string cacheKey() const;

    // "48.85837° N, 2.29448° E": the display form, altitude left out.
    std::string displayString() const;

    friend bool operator==(const GPSPoint&, const GPSPoint&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::GPSPoint> {
    std::size_t operator()(const lumograph::GPSPoint& p) const noexcept;
};
