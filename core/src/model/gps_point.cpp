#include "lumograph/model/gps_point.h"

#include <fmt/format.h>

#include <cmath>

namespace lumograph {

// fmt formats without the C locale, so "." is the separator on every desktop.
std::string GPSPoint::cacheKey() const { return fmt::format("{:.4f},{:.4f}", latitude, longitude); }

std::string GPSPoint::displayString() const {
    return fmt::format("{:.5f}\u00B0 {}, {:.5f}\u00B0 {}", std::fabs(latitude), latitude < 0 ? 'S' : 'N',
                       std::fabs(longitude), longitude < 0 ? 'W' : 'E');
}

}  // namespace lumograph
