#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumograph/base/date_time.h"
#include "lumograph/metadata/image_properties.h"
#include "lumograph/model/gps_point.h"
#include "lumograph/model/photo_meta.h"

// Photo metadata from image files, and the properties that put a capture time, an offset,
// a position and a camera into a new image.
//
// Reading takes the pixel size and orientation from the image header (libvips, without
// decoding pixels) and the EXIF, TIFF and GPS values through exiv2, into one
// ImageProperties; fromProperties() makes the PhotoMeta from that alone. Formats: those
// libvips reads (JPEG, PNG, HEIC, TIFF, WebP and more); only the first image of a file
// is looked at.
//
// Threading: every function may be called from any thread at once. Nothing is kept
// between calls apart from the one-time start of libvips and exiv2. Nothing throws.
namespace lumograph::PhotoMetadata {

// The metadata of an image file; none when it is not a regular file or holds no image
// libvips can read. Missing or malformed values leave their fields none (or 0).
std::optional<PhotoMeta> read(const std::filesystem::path& file);
// The same for an image held in memory.
std::optional<PhotoMeta> read(std::span<const std::uint8_t> bytes);

// The properties behind read(): none under the same conditions.
std::optional<ImageProperties> readProperties(const std::filesystem::path& file);
std::optional<ImageProperties> readProperties(std::span<const std::uint8_t> bytes);

// The PhotoMeta a set of properties describes. Never fails: what is missing stays none
// (or 0 for the pixel sizes). Sizes are as displayed: orientations 5 to 8 exchange them.
PhotoMeta fromProperties(const ImageProperties& properties);

// An EXIF date text ("2024:03:15 14:05:09", or any text with year, month, day, hour,
// minute and optionally second as runs of digits) as the wall-clock time stored as UTC.
// None with fewer than five numbers, a year outside 1901...9999, a month, day, hour or
// minute out of range. A second above 59 counts as 59; a day past the month's end runs
// into the next month.
std::optional<DateTime> parseExifDate(std::string_view text);

// The position in a GPS dictionary: none without both coordinates, outside the valid
// ranges, or at exactly (0, 0). An altitude that is not a finite number is left out.
std::optional<GPSPoint> gpsPoint(const PropertyDictionary& gps);

// The wall-clock reading in the proleptic Gregorian calendar, stored as UTC. Components
// out of their usual ranges carry over (month 13 is January of the next year). None when
// the result lies beyond any representable calendar year.
std::optional<DateTime> date(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                             std::int64_t minute, std::int64_t second);

// The properties that put these values into a new image: the capture time (to the
// second) as original and digitized time, the offset text, the position without altitude
// and the camera as model text. Empty when every argument is none.
ImageProperties imageProperties(const std::optional<DateTime>& captured, const std::optional<std::string>& offset,
                                const std::optional<GPSPoint>& gps, const std::optional<std::string>& camera);

// The image in `bytes` (JPEG, or another format exiv2 can write: PNG, WebP, TIFF) with
// the EXIF, TIFF and GPS values of `properties` set; other metadata stays. Positions are
// written finely enough to read back within 1e-7 degrees. None when the image cannot be
// parsed or written.
std::optional<std::vector<std::uint8_t>> withProperties(std::span<const std::uint8_t> bytes,
                                                        const ImageProperties& properties);

// withProperties() applied to a file, which is replaced as a whole (written beside it,
// then renamed over it, keeping its permissions), so a failure leaves it as it was. Through
// a symbolic link, the file it points to is replaced.
bool write(const std::filesystem::path& file, const ImageProperties& properties);

// The EXIF, TIFF and GPS values of `properties` as an EXIF block ("Exif\0\0" and a TIFF
// structure), as libvips embeds it from the "exif-data" field when saving, for formats
// exiv2 cannot write (HEIC). None when there is nothing to write or encoding fails.
std::optional<std::vector<std::uint8_t>> exifBlock(const ImageProperties& properties);

}  // namespace lumograph::PhotoMetadata
