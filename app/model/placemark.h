#pragma once

#include <optional>
#include <string>

namespace lumograph::app {

// The address fields of one reverse-geocoding answer, each absent when the service gave
// none. Texts are UTF-8 as the service sent them: untrusted, not yet cleaned.
struct Placemark {
    std::optional<std::string> subThoroughfare;     // house number
    std::optional<std::string> thoroughfare;        // street
    std::optional<std::string> locality;            // city, town, village or hamlet
    std::optional<std::string> administrativeArea;  // state or region
    std::optional<std::string> postalCode;
    std::optional<std::string> name;  // the place's own name (a building, a park)

    friend bool operator==(const Placemark&, const Placemark&) = default;
};

}  // namespace lumograph::app
