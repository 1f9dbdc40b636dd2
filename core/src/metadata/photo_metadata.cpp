#include "lumograph/metadata/photo_metadata.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "exiv2/exif_properties.h"
#include "icu/case_compare.h"
#include "icu/date_formats.h"
#include "lumograph/text/text_rules.h"
#include "lumograph/base/file_bytes.h"
#include "metadata/property_values.h"
#include "vips/image_header.h"

namespace lumograph::PhotoMetadata {
namespace {

using properties::doubleValue;
using properties::integerValue;
using properties::textValue;

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (month 1...12,
// day 1...31). Exact integer arithmetic after H. Hinnant's days_from_civil.
constexpr std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2001, 1, 1) == 11323);
static_assert(daysFromCivil(2000, 3, 1) == 11017);
static_assert(daysFromCivil(1600, 2, 29) == -135081);

// a / b rounded towards negative infinity.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Calls `visit` with each character (grapheme cluster) and whether it is a number
// character. ASCII text, the usual case, needs no break iterator: only 0-9 are numbers
// there, and the one multi-byte character, CR LF, is no number either.
template <class Visit>
void forEachNumberClass(std::string_view text, Visit&& visit) {
    if (isAscii(text)) {
        for (std::size_t i = 0; i < text.size(); ++i) visit(text.substr(i, 1), text[i] >= '0' && text[i] <= '9');
        return;
    }
    text::forEachCharacter(text, [&](std::string_view character, char32_t first) {
        visit(character, text::isNumber(first));
    });
}

// The camera name from maker and model texts: the model alone when it already begins
// with the maker (Canon, Canon EOS R5), else both joined by a space.
std::optional<std::string> cameraName(const PropertyDictionary& tiff) {
    const std::string* makeText = textValue(tiff, PropertyKey::make);
    const std::string* modelText = textValue(tiff, PropertyKey::model);
    std::string_view make = makeText ? text::trimmedSpacesAndTabs(*makeText) : std::string_view();
    std::string_view model = modelText ? text::trimmedSpacesAndTabs(*modelText) : std::string_view();
    std::string camera;
    if (unicode::hasPrefixIgnoringCase(model, make)) {
        camera = model;
    } else if (model.empty()) {
        camera = make;
    } else {
        camera.reserve(make.size() + 1 + model.size());
        camera.append(make).append(" ").append(model);
    }
    if (camera.empty()) return std::nullopt;
    return camera;
}

// Seconds to add for sub-second text: its number characters after "0." ("25" -> 0.25,
// "050" -> 0.05). None when the result does not read as a decimal number.
std::optional<double> subseconds(std::string_view text) {
    std::string decimal = "0.";
    forEachNumberClass(text, [&](std::string_view character, bool isNumber) {
        if (isNumber) decimal.append(character);
    });
    double value = 0;
    const char* end = decimal.data() + decimal.size();
    auto [stop, error] = std::from_chars(decimal.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

ImageProperties propertiesOf(const vips::ImageHeader& header) {
    ImageProperties properties;
    properties.image.emplace(PropertyKey::pixelWidth, header.width);
    properties.image.emplace(PropertyKey::pixelHeight, header.height);
    if (header.orientation) properties.image.emplace(PropertyKey::orientation, *header.orientation);
    return properties;
}

}  // namespace

std::optional<ImageProperties> readProperties(const std::filesystem::path& file) {
    // Only regular files: opening a FIFO or a device could block or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::optional<vips::ImageHeader> header = vips::readImageHeader(file);
    if (!header) return std::nullopt;
    ImageProperties properties = propertiesOf(*header);
    // libvips hands out the EXIF block of JPEG, PNG, WebP and HEIC files (this exiv2 reads
    // no EXIF from HEIC files itself); TIFF files carry their tags in the file structure.
    if (header->exif.empty() || !exiv2::readExifBlock(header->exif, properties)) {
        exiv2::readImageFile(file, properties);
    }
    return properties;
}

std::optional<ImageProperties> readProperties(std::span<const std::uint8_t> bytes) {
    std::optional<vips::ImageHeader> header = vips::readImageHeader(bytes);
    if (!header) return std::nullopt;
    ImageProperties properties = propertiesOf(*header);
    if (header->exif.empty() || !exiv2::readExifBlock(header->exif, properties)) {
        exiv2::readImageBytes(bytes, properties);
    }
    return properties;
}

std::optional<PhotoMeta> read(const std::filesystem::path& file) {
    std::optional<ImageProperties> properties = readProperties(file);
    if (!properties) return std::nullopt;
    return fromProperties(*properties);
}

std::optional<PhotoMeta> read(std::span<const std::uint8_t> bytes) {
    std::optional<ImageProperties> properties = readProperties(bytes);
    if (!properties) return std::nullopt;
    return fromProperties(*properties);
}

PhotoMeta fromProperties(const ImageProperties& properties) {
    PhotoMeta meta;
    meta.pixelWidth = integerValue(properties.image, PropertyKey::pixelWidth).value_or(0);
    meta.pixelHeight = integerValue(properties.image, PropertyKey::pixelHeight).value_or(0);
    std::optional<std::int64_t> orientation = integerValue(properties.image, PropertyKey::orientation);
    if (orientation && *orientation >= 5 && *orientation <= 8) std::swap(meta.pixelWidth, meta.pixelHeight);

    // The first date text present decides, even when it cannot be read.
    const std::string* dateText = textValue(properties.exif, PropertyKey::dateTimeOriginal);
    if (dateText == nullptr) dateText = textValue(properties.exif, PropertyKey::dateTimeDigitized);
    if (dateText == nullptr) dateText = textValue(properties.tiff, PropertyKey::dateTime);
    if (dateText != nullptr) {
        meta.captured = parseExifDate(*dateText);
        const std::string* subsecText = textValue(properties.exif, PropertyKey::subsecTimeOriginal);
        if (meta.captured && subsecText != nullptr) {
            if (std::optional<double> fraction = subseconds(*subsecText)) meta.captured->seconds += *fraction;
        }
    }

    const std::string* offset = textValue(properties.exif, PropertyKey::offsetTimeOriginal);
    if (offset == nullptr) offset = textValue(properties.exif, PropertyKey::offsetTime);
    if (offset != nullptr) meta.offset = *offset;

    meta.gps = gpsPoint(properties.gps);
    meta.camera = cameraName(properties.tiff);
    return meta;
}

std::optional<DateTime> parseExifDate(std::string_view text) {
    // The runs of number characters that read as base-10 integers, up to the six used.
    std::int64_t numbers[6] = {};
    std::size_t count = 0;
    std::string run;
    auto endRun = [&] {
        if (run.empty()) return;
        std::int64_t value = 0;
        const char* end = run.data() + run.size();
        auto [stop, error] = std::from_chars(run.data(), end, value);
        if (error == std::errc() && stop == end && count < 6) numbers[count++] = value;
        run.clear();
    };
    forEachNumberClass(text, [&](std::string_view character, bool isNumber) {
        if (isNumber) {
            run.append(character);
        } else {
            endRun();
        }
    });
    endRun();

    if (count < 5) return std::nullopt;
    const std::int64_t year = numbers[0], month = numbers[1], day = numbers[2], hour = numbers[3], minute = numbers[4];
    // Years above 9999 fit no EXIF date and would overflow the calendar arithmetic.
    if (year < 1901 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) {
        return std::nullopt;
    }
    const std::int64_t second = count > 5 ? std::min<std::int64_t>(numbers[5], 59) : 0;
    return date(year, month, day, hour, minute, second);
}

std::optional<GPSPoint> gpsPoint(const PropertyDictionary& gps) {
    std::optional<double> latitude = doubleValue(gps, PropertyKey::latitude);
    std::optional<double> longitude = doubleValue(gps, PropertyKey::longitude);
    if (!latitude || !longitude) return std::nullopt;
    const std::string* latitudeRef = textValue(gps, PropertyKey::latitudeRef);
    const std::string* longitudeRef = textValue(gps, PropertyKey::longitudeRef);
    const bool south = latitudeRef != nullptr && unicode::uppercased(*latitudeRef) == "S";
    const bool west = longitudeRef != nullptr && unicode::uppercased(*longitudeRef) == "W";

    GPSPoint point;
    point.latitude = south ? -std::fabs(*latitude) : std::fabs(*latitude);
    point.longitude = west ? -std::fabs(*longitude) : std::fabs(*longitude);
    // Written so that NaN fails too.
    if (!(std::fabs(point.latitude) <= 90 && std::fabs(point.longitude) <= 180)) return std::nullopt;
    if (point.latitude == 0 && point.longitude == 0) return std::nullopt;

    // An altitude of n/0 reads as infinite or NaN: such a value could not be stored in the
    // report's JSON and would never equal itself, so it is left out.
    std::optional<double> altitude = doubleValue(gps, PropertyKey::altitude);
    if (altitude && std::isfinite(*altitude)) {
        point.altitude = integerValue(gps, PropertyKey::altitudeRef) == 1 ? -*altitude : *altitude;
    }
    return point;
}

std::optional<DateTime> date(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                             std::int64_t minute, std::int64_t second) {
    // Bounds that keep every step below within 64 bits (years of ±1e9 are about ±3e16 s).
    constexpr std::int64_t yearLimit = 1'000'000'000;
    constexpr std::int64_t fieldLimit = 1'000'000'000'000;
    for (std::int64_t field : {month, day, hour, minute, second}) {
        if (field < -fieldLimit || field > fieldLimit) return std::nullopt;
    }
    if (year < -yearLimit || year > yearLimit) return std::nullopt;
    const std::int64_t monthIndex = month - 1;
    const std::int64_t wholeYear = year + floorDivide(monthIndex, 12);
    if (wholeYear < -yearLimit || wholeYear > yearLimit) return std::nullopt;
    const std::int64_t monthOfYear = monthIndex - floorDivide(monthIndex, 12) * 12 + 1;

    const std::int64_t days = daysFromCivil(wholeYear, monthOfYear, 1) + (day - 1);
    const std::int64_t unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return DateTime::fromUnix(static_cast<double>(unixSeconds));
}

ImageProperties imageProperties(const std::optional<DateTime>& captured, const std::optional<std::string>& offset,
                                const std::optional<GPSPoint>& gps, const std::optional<std::string>& camera) {
    ImageProperties properties;
    if (captured) {
        std::string text = dates::formatInUTC(*captured, dates::DatePattern::exifDateTime, {});
        if (!text.empty()) {
            properties.exif.emplace(PropertyKey::dateTimeOriginal, text);
            properties.exif.emplace(PropertyKey::dateTimeDigitized, std::move(text));
        }
    }
    if (offset) properties.exif.emplace(PropertyKey::offsetTimeOriginal, *offset);
    if (gps) {
        properties.gps.emplace(PropertyKey::latitude, std::fabs(gps->latitude));
        properties.gps.emplace(PropertyKey::latitudeRef, std::string(gps->latitude < 0 ? "S" : "N"));
        properties.gps.emplace(PropertyKey::longitude, std::fabs(gps->longitude));
        properties.gps.emplace(PropertyKey::longitudeRef, std::string(gps->longitude < 0 ? "W" : "E"));
    }
    if (camera) properties.tiff.emplace(PropertyKey::model, *camera);
    return properties;
}

std::optional<std::vector<std::uint8_t>> withProperties(std::span<const std::uint8_t> bytes,
                                                        const ImageProperties& properties) {
    return exiv2::writeImageBytes(bytes, properties);
}

bool write(const std::filesystem::path& file, const ImageProperties& properties) {
    // Through a symbolic link the file it names is replaced, not the link.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    if (error) return false;
    std::optional<std::vector<std::uint8_t>> bytes = files::readAll(target);
    if (!bytes) return false;
    std::optional<std::vector<std::uint8_t>> written = exiv2::writeImageBytes(*bytes, properties);
    return written && files::replaceContent(target, *written);
}

std::optional<std::vector<std::uint8_t>> exifBlock(const ImageProperties& properties) {
    return exiv2::encodeExifBlock(properties);
}

}  // namespace lumograph::PhotoMetadata
