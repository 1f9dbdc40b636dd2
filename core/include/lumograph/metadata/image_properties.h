#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace lumograph {

// One property value: a whole number, a real number or a text. Readers take a value only
// when it is of the kind they expect; a value of another kind counts as absent.
using PropertyValue = std::variant<std::int64_t, double, std::string>;

// Property names to values.
using PropertyDictionary = std::map<std::string, PropertyValue, std::less<>>;

// The metadata of one image, in the shape the photo metadata is made from: the image's
// own values and three dictionaries of EXIF, TIFF and GPS values. The file readers fill
// it with numbers already converted (rationals as doubles, GPS positions in decimal
// degrees without sign, texts as UTF-8); tests and writers build it by hand. Names are
// those of PropertyKey.
struct ImageProperties {
    PropertyDictionary image;  // PixelWidth, PixelHeight, Orientation: the stored size
    PropertyDictionary exif;
    PropertyDictionary tiff;
    PropertyDictionary gps;

    bool empty() const { return image.empty() && exif.empty() && tiff.empty() && gps.empty(); }

    friend bool operator==(const ImageProperties&, const ImageProperties&) = default;
};

// The property names used, each in the dictionary its comment names.
namespace PropertyKey {
// image: the stored pixel size and the EXIF orientation (1...8).
inline constexpr std::string_view pixelWidth = "PixelWidth";
inline constexpr std::string_view pixelHeight = "PixelHeight";
inline constexpr std::string_view orientation = "Orientation";
// exif: capture and digitizing time texts ("2024:03:15 14:05:09"), the sub-second digits
// of the capture time, and UTC offset texts ("+02:00").
inline constexpr std::string_view dateTimeOriginal = "DateTimeOriginal";
inline constexpr std::string_view dateTimeDigitized = "DateTimeDigitized";
inline constexpr std::string_view subsecTimeOriginal = "SubsecTimeOriginal";
inline constexpr std::string_view offsetTimeOriginal = "OffsetTimeOriginal";
inline constexpr std::string_view offsetTime = "OffsetTime";
// tiff: the file's modification time text, the camera maker and model texts.
inline constexpr std::string_view dateTime = "DateTime";
inline constexpr std::string_view make = "Make";
inline constexpr std::string_view model = "Model";
// gps: degrees (without sign) with "N"/"S" and "E"/"W" references, metres of altitude
// with reference 1 for below sea level.
inline constexpr std::string_view latitude = "Latitude";
inline constexpr std::string_view latitudeRef = "LatitudeRef";
inline constexpr std::string_view longitude = "Longitude";
inline constexpr std::string_view longitudeRef = "LongitudeRef";
inline constexpr std::string_view altitude = "Altitude";
inline constexpr std::string_view altitudeRef = "AltitudeRef";
}  // namespace PropertyKey

}  // namespace lumograph
