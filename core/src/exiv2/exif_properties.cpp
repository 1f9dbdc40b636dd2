/*
 * Carries image properties between the property dictionaries and EXIF data through exiv2, with the
 * table `tagSpecs` driving both directions. Reading decodes a block, file or byte buffer, gathers
 * known tags with collect() and merges them into the caller's properties, where existing entries
 * win. Writing turns properties into tags with apply(), inside an existing image or as a new
 * block. The public functions first make sure exiv2 has started, and turn every exception into
 * false or no value.
 */
#include "exiv2/exif_properties.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "metadata/exif_text.h"
#include "metadata/property_values.h"

namespace lumograph::exiv2 {
namespace {

// Which of the three dictionaries in ImageProperties holds the property.
enum class Dictionary { exif, tiff, gps };

// How a value is written: an ASCII text; three rationals of degrees, minutes and seconds;
// one rational; one byte.
enum class Kind { text, degrees, rational, byte };

// Reading matches on `tag` and `group` together, since tag numbers are unique only within one
// directory; writing uses `key`. The three must therefore describe the same tag.
struct TagSpec {
    Dictionary dictionary;
    std::string_view name;
    std::uint16_t tag;
    std::string_view group;  // exiv2's name of the IFD the tag belongs to
    const char* key;
    Kind kind;
    double limit = 0;  // the largest magnitude written, for degrees and rationals
};

// The EXIF tags behind the property names.
const TagSpec tagSpecs[] = {
    {Dictionary::tiff, PropertyKey::dateTime, 0x0132, "Image", "Exif.Image.DateTime", Kind::text},
    {Dictionary::tiff, PropertyKey::make, 0x010F, "Image", "Exif.Image.Make", Kind::text},
    {Dictionary::tiff, PropertyKey::model, 0x0110, "Image", "Exif.Image.Model", Kind::text},
    {Dictionary::exif, PropertyKey::dateTimeOriginal, 0x9003, "Photo", "Exif.Photo.DateTimeOriginal", Kind::text},
    {Dictionary::exif, PropertyKey::dateTimeDigitized, 0x9004, "Photo", "Exif.Photo.DateTimeDigitized", Kind::text},
    {Dictionary::exif, PropertyKey::subsecTimeOriginal, 0x9291, "Photo", "Exif.Photo.SubSecTimeOriginal", Kind::text},
    {Dictionary::exif, PropertyKey::offsetTime, 0x9010, "Photo", "Exif.Photo.OffsetTime", Kind::text},
    {Dictionary::exif, PropertyKey::offsetTimeOriginal, 0x9011, "Photo", "Exif.Photo.OffsetTimeOriginal", Kind::text},
    {Dictionary::gps, PropertyKey::latitudeRef, 0x0001, "GPSInfo", "Exif.GPSInfo.GPSLatitudeRef", Kind::text},
    {Dictionary::gps, PropertyKey::latitude, 0x0002, "GPSInfo", "Exif.GPSInfo.GPSLatitude", Kind::degrees, 90},
    {Dictionary::gps, PropertyKey::longitudeRef, 0x0003, "GPSInfo", "Exif.GPSInfo.GPSLongitudeRef", Kind::text},
    {Dictionary::gps, PropertyKey::longitude, 0x0004, "GPSInfo", "Exif.GPSInfo.GPSLongitude", Kind::degrees, 180},
    {Dictionary::gps, PropertyKey::altitudeRef, 0x0005, "GPSInfo", "Exif.GPSInfo.GPSAltitudeRef", Kind::byte},
    {Dictionary::gps, PropertyKey::altitude, 0x0006, "GPSInfo", "Exif.GPSInfo.GPSAltitude", Kind::rational, 4.0e6},
};

// The length is given because the header ends in two NUL bytes, and a view made from the literal
// alone would stop before them.
constexpr std::string_view exifHeader{"Exif\0\0", 6};

// exiv2 keeps this mutex's address for its XMP parser, so it has to live as long as the process.
std::mutex xmpMutex;

// exiv2 calls this with `data` as passed to initialize(), to lock and unlock around its XMP
// toolkit, which is not thread-safe by itself.
void lockXmp(void* data, bool lock) {
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock) {
        mutex->lock();
    } else {
        mutex->unlock();
    }
}

// exiv2's process-wide settings, made once before any other exiv2 call.
bool exiv2Started() {
    // Initialising a local static runs once even when threads race for it. A failure is kept as
    // well: every later call then returns false without another try.
    static const bool started = [] {
        try {
            Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
            Exiv2::LogMsg::setHandler(nullptr);
            return Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
        } catch (...) {
            return false;
        }
    }();
    return started;
}

PropertyDictionary& dictionaryIn(ImageProperties& properties, Dictionary dictionary) {
    switch (dictionary) {
        case Dictionary::exif: return properties.exif;
        case Dictionary::tiff: return properties.tiff;
        case Dictionary::gps: return properties.gps;
    }
    // Reached only by a value outside the enum.
    return properties.exif;
}

const PropertyDictionary& dictionaryIn(const ImageProperties& properties, Dictionary dictionary) {
    // The cast only lets the two overloads share one switch: nothing is written, and the result is
    // const again.
    return dictionaryIn(const_cast<ImageProperties&>(properties), dictionary);
}

// n / d without dividing by zero: a zero denominator gives infinity or, for 0/0, NaN.
double ratio(double numerator, double denominator) {
    if (denominator != 0) return numerator / denominator;
    if (numerator == 0) return std::numeric_limits<double>::quiet_NaN();
    return numerator > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
}

bool isWholeNumberType(Exiv2::TypeId type) {
    switch (type) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::signedByte:
        case Exiv2::signedShort:
        case Exiv2::signedLong:
        case Exiv2::unsignedLongLong:
        case Exiv2::signedLongLong:
            return true;
        default:
            return false;
    }
}

// One component of a numeric value as a double, rationals at full precision (exiv2's
// own conversions go through float, or through int32 for unsigned rationals).
std::optional<double> component(const Exiv2::Value& value, long index) {
    if (index < 0 || index >= value.count()) return std::nullopt;
    const auto at = static_cast<std::size_t>(index);
    const Exiv2::TypeId type = value.typeId();
    // Only types that are whole numbers go through toLong(); rationals would lose their fraction
    // there.
    if (isWholeNumberType(type)) return static_cast<double>(value.toLong(index));
    // The casts below go by the value's class and read its stored numbers directly. Every 32-bit
    // numerator and denominator fits a double exactly, so the division is the only rounding.
    if (const auto* rationals = dynamic_cast<const Exiv2::URationalValue*>(&value); rationals != nullptr) {
        if (at >= rationals->value_.size()) return std::nullopt;
        return ratio(rationals->value_[at].first, rationals->value_[at].second);
    }
    if (const auto* rationals = dynamic_cast<const Exiv2::RationalValue*>(&value); rationals != nullptr) {
        if (at >= rationals->value_.size()) return std::nullopt;
        return ratio(rationals->value_[at].first, rationals->value_[at].second);
    }
    if (const auto* doubles = dynamic_cast<const Exiv2::ValueType<double>*>(&value); doubles != nullptr) {
        if (at >= doubles->value_.size()) return std::nullopt;
        return doubles->value_[at];
    }
    if (const auto* floats = dynamic_cast<const Exiv2::ValueType<float>*>(&value); floats != nullptr) {
        if (at >= floats->value_.size()) return std::nullopt;
        return floats->value_[at];
    }
    return std::nullopt;
}

// The property value of one EXIF value: ASCII as text, whole numbers as integers,
// rationals and reals as doubles, degrees-minutes-seconds as decimal degrees. Other types
// (undefined bytes, comments) give none.
std::optional<PropertyValue> propertyValue(const Exiv2::Value& value, Kind kind) {
    const Exiv2::TypeId type = value.typeId();
    if (type == Exiv2::asciiString) {
        std::string raw(static_cast<std::size_t>(std::max(value.size(), 0L)), '\0');
        // The bytes are copied as stored; text has no byte order, so that argument has no effect
        // here.
        if (!raw.empty()) value.copy(reinterpret_cast<Exiv2::byte*>(raw.data()), Exiv2::littleEndian);
        return exif::textFromBytes(raw);
    }
    const long count = value.count();
    if (count <= 0) return std::nullopt;
    // Each further component counts a sixtieth of the one before: 48, 30 and 36 give 48 + 30/60 +
    // 36/3600 = 48.51. With only one or two components the rest count as zero, and anything after
    // the third is ignored. The result carries no hemisphere, which is a property of its own.
    if (kind == Kind::degrees) {
        double degrees = 0;
        double scale = 1;
        for (long i = 0; i < std::min(count, 3L); ++i, scale *= 60) {
            std::optional<double> part = component(value, i);
            if (!part) return std::nullopt;
            degrees += *part / scale;
        }
        return degrees;
    }
    // Only the first component counts, however many the tag has.
    if (isWholeNumberType(type)) return static_cast<std::int64_t>(value.toLong(0));
    if (std::optional<double> number = component(value, 0)) return *number;
    return std::nullopt;
}

// The values of the tags we know, into their dictionaries; the first of repeated tags wins.
void collect(const Exiv2::ExifData& data, ImageProperties& properties) {
    for (const Exiv2::Exifdatum& datum : data) {
        const std::uint16_t tag = datum.tag();
        // An entry without a value reports this type, and asking it for value() would throw and
        // end the whole read.
        if (datum.typeId() == Exiv2::invalidTypeId) continue;
        std::string group;
        for (const TagSpec& spec : tagSpecs) {
            if (spec.tag != tag) continue;
            // The group name is a new string, so it is fetched only once a tag number matches, and
            // then at most once per entry.
            if (group.empty()) group = datum.groupName();
            if (group != spec.group) continue;
            if (std::optional<PropertyValue> value = propertyValue(datum.value(), spec.kind)) {
                dictionaryIn(properties, spec.dictionary).emplace(std::string(spec.name), std::move(*value));
            }
        }
    }
}

// Entries that `into` already has are kept, and only missing names move over. When several sources
// are read into the same properties, the first one read therefore wins.
void merge(ImageProperties&& from, ImageProperties& into) {
    into.exif.merge(from.exif);
    into.tiff.merge(from.tiff);
    into.gps.merge(from.gps);
}

bool readImage(Exiv2::BasicIo::AutoPtr io, ImageProperties& properties) {
    // The factory takes over `io`, and gives null when it recognises no image type.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr) return false;
    image->readMetadata();
    // Collected apart from the caller's properties, so an exception halfway leaves those as they
    // were.
    ImageProperties read;
    collect(image->exifData(), read);
    merge(std::move(read), properties);
    return true;
}

// Degrees as whole degrees, whole minutes and seconds in millionths: exact integer steps,
// so 59.9999999 seconds never rounds up to a minute of 60, and a position comes back
// within 1e-10 degrees.
std::unique_ptr<Exiv2::Value> degreesValue(double degrees) {
    constexpr std::uint64_t perSecond = 1000000;
    constexpr std::uint64_t perMinute = 60 * perSecond;
    constexpr std::uint64_t perDegree = 60 * perMinute;
    // 48.858222 degrees become 175889599200 millionths of a second, which split into 48 degrees,
    // 51 minutes and 29599200/1000000 seconds. The sign is dropped, so the hemisphere has to come
    // from the reference tag. The caller has already refused NaN and anything above the limit, so
    // rounding cannot overflow.
    const auto total = static_cast<std::uint64_t>(std::llround(std::fabs(degrees) * static_cast<double>(perDegree)));
    auto value = std::make_unique<Exiv2::URationalValue>();
    value->value_.emplace_back(static_cast<std::uint32_t>(total / perDegree), 1);
    value->value_.emplace_back(static_cast<std::uint32_t>(total % perDegree / perMinute), 1);
    // The remainder is below 60000000, which fits the 32-bit numerator.
    value->value_.emplace_back(static_cast<std::uint32_t>(total % perMinute), static_cast<std::uint32_t>(perSecond));
    return value;
}

// The EXIF value for one property; null when the property is absent, of another kind,
// or out of what the tag can hold.
std::unique_ptr<Exiv2::Value> exifValue(const TagSpec& spec, const PropertyDictionary& dictionary) {
    switch (spec.kind) {
        case Kind::text: {
            const std::string* text = properties::textValue(dictionary, spec.name);
            if (text == nullptr) return nullptr;
            // AsciiValue::read adds the terminating NUL that EXIF counts; the constructor
            // does not.
            auto value = std::make_unique<Exiv2::AsciiValue>();
            value->read(*text);
            return value;
        }
        case Kind::degrees: {
            std::optional<double> degrees = properties::doubleValue(dictionary, spec.name);
            // Written as a negated comparison so that NaN is refused too; the limit itself is
            // allowed.
            if (!degrees || !(std::fabs(*degrees) <= spec.limit)) return nullptr;
            return degreesValue(*degrees);
        }
        case Kind::rational: {
            std::optional<double> number = properties::doubleValue(dictionary, spec.name);
            if (!number || !(std::fabs(*number) <= spec.limit)) return nullptr;
            auto value = std::make_unique<Exiv2::URationalValue>();
            // Stored in thousandths: 35.4 becomes 35400/1000. The limit of 4.0e6 gives at most
            // 4000000000, just inside 32 bits. The sign is lost here, so the altitude reference
            // has to tell which side of the reference level is meant.
            value->value_.emplace_back(static_cast<std::uint32_t>(std::llround(std::fabs(*number) * 1000)), 1000);
            return value;
        }
        case Kind::byte: {
            std::optional<std::int64_t> number = properties::integerValue(dictionary, spec.name);
            // Checked before the cast, which would otherwise turn 256 into 0.
            if (!number || *number < 0 || *number > 255) return nullptr;
            const auto byte = static_cast<Exiv2::byte>(*number);
            return std::make_unique<Exiv2::DataValue>(&byte, 1, Exiv2::littleEndian, Exiv2::unsignedByte);
        }
    }
    return nullptr;
}

void replace(Exiv2::ExifData& data, const Exiv2::ExifKey& key, const Exiv2::Value& value) {
    // A tag can occur more than once and add() never replaces, so all copies go first. The search
    // starts over each time because erasing invalidates iterators.
    for (auto it = data.findKey(key); it != data.end(); it = data.findKey(key)) data.erase(it);
    // add() clones the value, so the caller keeps ownership of its own.
    data.add(key, &value);
}

void addIfMissing(Exiv2::ExifData& data, const char* key, const Exiv2::Value& value) {
    Exiv2::ExifKey exifKey(key);
    // Unlike replace(), this leaves a tag that is already there untouched.
    if (data.findKey(exifKey) == data.end()) data.add(exifKey, &value);
}

// The EXIF version as its four digits ("0232"); empty when absent or malformed.
std::string exifVersion(const Exiv2::ExifData& data) {
    auto found = data.findKey(Exiv2::ExifKey("Exif.Photo.ExifVersion"));
    // The EXIF version is stored as four bytes of undefined type; any other type or size counts as
    // malformed.
    if (found == data.end() || found->typeId() != Exiv2::undefined || found->size() != 4) return {};
    std::string digits(4, '\0');
    found->copy(reinterpret_cast<Exiv2::byte*>(digits.data()), Exiv2::littleEndian);
    return digits;
}

// Sets every property we know in `data`. The EXIF and GPS directories get their version
// tags when they have none, as readers expect of them; the offset tags need EXIF 2.31.
void apply(const ImageProperties& properties, Exiv2::ExifData& data) {
    bool wroteExif = false;
    bool wroteOffset = false;
    bool wroteGps = false;
    for (const TagSpec& spec : tagSpecs) {
        std::unique_ptr<Exiv2::Value> value = exifValue(spec, dictionaryIn(properties, spec.dictionary));
        // A property that is absent or unusable leaves the image's existing tag in place; nothing
        // is deleted for it.
        if (!value) continue;
        replace(data, Exiv2::ExifKey(spec.key), *value);
        // These flags record what was really written, so a directory that gained no tag gets no
        // version either. The "Image" tags set none of them.
        wroteExif = wroteExif || spec.group == "Photo";
        wroteOffset = wroteOffset || spec.tag == 0x9010 || spec.tag == 0x9011;
        wroteGps = wroteGps || spec.group == "GPSInfo";
    }
    if (wroteExif) {
        const Exiv2::byte version[] = {'0', '2', '3', '2'};
        const Exiv2::DataValue value(version, 4, Exiv2::littleEndian, Exiv2::undefined);
        const std::string current = exifVersion(data);
        // Four digits of equal length compare correctly as text. A file marked "0220" is raised to
        // "0232" only if an offset tag was written; "0231" and later stay as they are.
        if (current.empty() || (wroteOffset && current < "0231")) {
            replace(data, Exiv2::ExifKey("Exif.Photo.ExifVersion"), value);
        }
    }
    if (wroteGps) {
        const Exiv2::byte version[] = {2, 3, 0, 0};
        addIfMissing(data, "Exif.GPSInfo.GPSVersionID",
                     Exiv2::DataValue(version, 4, Exiv2::littleEndian, Exiv2::unsignedByte));
    }
}

}  // namespace

bool readExifBlock(std::span<const std::uint8_t> block, ImageProperties& properties) {
    try {
        if (!exiv2Started()) return false;
        std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
        // The header is optional: a block may also begin directly with the TIFF data that exiv2
        // expects. A block holding nothing but the header is empty after this and is refused
        // below.
        if (bytes.starts_with(exifHeader)) block = block.subspan(exifHeader.size());
        // The decoder takes a 32-bit size, and a larger one would be cut short by the cast.
        if (block.empty() || block.size() > std::numeric_limits<std::uint32_t>::max()) return false;
        Exiv2::ExifData data;
        // This result means the data does not begin with a valid TIFF header.
        if (Exiv2::ExifParser::decode(data, block.data(), static_cast<std::uint32_t>(block.size())) ==
            Exiv2::invalidByteOrder) {
            return false;
        }
        ImageProperties read;
        collect(data, read);
        merge(std::move(read), properties);
        return true;
    } catch (...) {
        return false;
    }
}

bool readImageFile(const std::filesystem::path& file, ImageProperties& properties) {
    try {
        if (!exiv2Started()) return false;
        // A FileIo opens the name as a file; ImageFactory::open(name) would also fetch
        // URLs and read standard input for "-".
        return readImage(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(file.string())), properties);
    } catch (...) {
        return false;
    }
}

bool readImageBytes(std::span<const std::uint8_t> bytes, ImageProperties& properties) {
    try {
        if (!exiv2Started() || bytes.empty()) return false;
        // The MemIo borrows `bytes`, which is enough because the image is gone before this call
        // returns.
        return readImage(Exiv2::BasicIo::AutoPtr(new Exiv2::MemIo(bytes.data(), static_cast<long>(bytes.size()))),
                         properties);
    } catch (...) {
        return false;
    }
}

std::optional<std::vector<std::uint8_t>> writeImageBytes(std::span<const std::uint8_t> bytes,
                                                         const ImageProperties& properties) {
    try {
        if (!exiv2Started() || bytes.empty()) return std::nullopt;
        // The MemIo borrows the bytes; writing gives it a buffer of its own.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            Exiv2::BasicIo::AutoPtr(new Exiv2::MemIo(bytes.data(), static_cast<long>(bytes.size()))));
        if (image.get() == nullptr) return std::nullopt;
        // Writing puts out all the metadata the image object holds, so what the file already has
        // must be loaded first or it would be lost.
        image->readMetadata();
        apply(properties, image->exifData());
        image->writeMetadata();

        Exiv2::BasicIo& io = image->io();
        // Writing leaves the result in the image's own io, which has to be opened again before it
        // can be read back.
        if (io.open() != 0) return std::nullopt;
        std::vector<std::uint8_t> written(static_cast<std::size_t>(io.size()));
        io.seek(0, Exiv2::BasicIo::beg);
        const long read = io.read(written.data(), static_cast<long>(written.size()));
        io.close();
        // A short read gives no value rather than a cut-off image.
        if (read != static_cast<long>(written.size())) return std::nullopt;
        return written;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> encodeExifBlock(const ImageProperties& properties) {
    try {
        if (!exiv2Started()) return std::nullopt;
        Exiv2::ExifData data;
        apply(properties, data);
        // No property could be written, so there is no block to make.
        if (data.empty()) return std::nullopt;
        Exiv2::Blob tiff;
        // With no original data given, exiv2 builds a new block instead of updating one in place.
        Exiv2::ExifParser::encode(tiff, nullptr, 0, Exiv2::littleEndian, data);
        if (tiff.empty()) return std::nullopt;
        // The header goes in front of the TIFF data; readExifBlock() strips it again, so it
        // accepts what is made here.
        std::vector<std::uint8_t> block(exifHeader.begin(), exifHeader.end());
        block.insert(block.end(), tiff.begin(), tiff.end());
        return block;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace lumograph::exiv2
