/*
 * Turns reports, their parts, company profiles and templates into compact JSON text and back.
 * Reading runs through parse(): the text is checked for depth, built into a tree, then taken apart
 * by the decode() specialisations, where a mismatch throws and ends as an empty optional, so a
 * caller gets a complete value or none. Writing runs through the encode() overloads, which build a
 * tree for dump(). The two directions share nothing but the key names, repeated as literals in
 * each, so a renamed or added field has to be changed in both.
 */
#include "lumograph/json/json_codec.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace lumograph::json {
namespace {

// ordered_json writes keys in the order the fields are declared.
using Json = nlohmann::ordered_json;

// Thrown by the decoders below and caught by fromJson(); never leaves this file.
struct DecodeError {};

// ---- decoding: one strict reader per value type -------------------------------------

template <class T>
T decode(const Json& value);

// Hands a member on undecoded, as a copy, so that required<Json>() can check that a list is there
// before decodeArray() reads it.
template <>
Json decode<Json>(const Json& value) {
    return value;
}

// The value of `key`, or nullptr when the key is absent or null.
const Json* member(const Json& object, const char* key) {
    // find() gives end() for a value that isn't an object, so the type has to be checked by
    // requireObject() first, or a wrong type would look like a missing key.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& requireObject(const Json& value) {
    if (!value.is_object()) throw DecodeError{};
    return value;
}

// A key that is absent and a key that is null fail alike, and the failure ends the decoding of the
// whole document.
template <class T>
T required(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr) throw DecodeError{};
    return decode<T>(*value);
}

// Lenient about absence only: a value that is present with the wrong type still throws, so an
// altitude of "high" makes the document unreadable instead of dropping the altitude.
template <class T>
std::optional<T> optional(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr) return std::nullopt;
    return decode<T>(*value);
}

// Assigns `field` only when the key is present and not null.
template <class T>
void readInto(const Json& object, const char* key, T& field) {
    // Otherwise the field keeps the default its struct gave it. A present value of the wrong type
    // throws.
    if (const Json* value = member(object, key)) field = decode<T>(*value);
}

template <>
std::string decode<std::string>(const Json& value) {
    if (!value.is_string()) throw DecodeError{};
    return value.get<std::string>();
}

template <>
bool decode<bool>(const Json& value) {
    if (!value.is_boolean()) throw DecodeError{};
    return value.get<bool>();
}

template <>
std::int64_t decode<std::int64_t>(const Json& value) {
    // Tested first because is_number_integer() is true for unsigned values as well:
    // 9223372036854775808 (2^63) would otherwise reach the signed get() below and come out
    // negative.
    if (value.is_number_unsigned()) {
        auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw DecodeError{};
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Other writers may write a whole number as "4.0" or "2e0": it reads when it is
    // integral and within range (-2^63 <= x < 2^63, both exact as doubles).
    if (!value.is_number_float()) throw DecodeError{};
    const double number = value.get<double>();
    // 2^63, compared with >= because the largest int64, 2^63 - 1, has no exact double and rounds
    // up to this value. Casting 2^63 itself to int64 would be undefined behaviour, while -2^63
    // fits and is let through.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit) {
        throw DecodeError{};
    }
    return static_cast<std::int64_t>(number);
}

template <>
double decode<double>(const Json& value) {
    // Whole numbers pass too, so 12 reads as 12.0.
    if (!value.is_number()) throw DecodeError{};
    double number = value.get<double>();
    if (!std::isfinite(number)) throw DecodeError{};
    return number;
}

template <>
DateTime decode<DateTime>(const Json& value) {
    // A date is stored as a bare number, the same `seconds` value that the encoders write.
    return DateTime{decode<double>(value)};
}

template <>
Uuid decode<Uuid>(const Json& value) {
    std::optional<Uuid> id = Uuid::parse(decode<std::string>(value));
    if (!id) throw DecodeError{};
    return *id;
}

// PerPage is stored as a number and the other enums as strings, so the raw type is chosen here. A
// raw value that enumFromRaw() doesn't know throws instead of falling back to a default, and so
// rejects the document around it.
template <class E>
E decodeEnum(const Json& value) {
    using Raw = std::conditional_t<std::is_same_v<E, PerPage>, std::int64_t, std::string>;
    std::optional<E> result = enumFromRaw<E>(decode<Raw>(value));
    if (!result) throw DecodeError{};
    return *result;
}

template <> PerPage decode<PerPage>(const Json& value) { return decodeEnum<PerPage>(value); }
template <> Paper decode<Paper>(const Json& value) { return decodeEnum<Paper>(value); }
template <> DateStyle decode<DateStyle>(const Json& value) { return decodeEnum<DateStyle>(value); }
template <> ImageQuality decode<ImageQuality>(const Json& value) { return decodeEnum<ImageQuality>(value); }

// Keeps the order of the elements. One element that can't be decoded fails the whole array; none
// is skipped.
template <class T>
std::vector<T> decodeArray(const Json& value) {
    if (!value.is_array()) throw DecodeError{};
    std::vector<T> result;
    result.reserve(value.size());
    for (const Json& element : value) result.push_back(decode<T>(element));
    return result;
}

template <> std::vector<std::string> decode<std::vector<std::string>>(const Json& v) { return decodeArray<std::string>(v); }

// A specialisation has to stand above the first decoder that uses it, as this one does for
// PhotoMeta: C++ doesn't allow a template to be specialised after a use that would instantiate it.
template <>
GPSPoint decode<GPSPoint>(const Json& value) {
    const Json& o = requireObject(value);
    // Values go in by position. Latitude and longitude are both doubles, so the compiler wouldn't
    // notice if the two were swapped.
    return GPSPoint{required<double>(o, "latitude"), required<double>(o, "longitude"), optional<double>(o, "altitude")};
}

template <>
PhotoMeta decode<PhotoMeta>(const Json& value) {
    const Json& o = requireObject(value);
    PhotoMeta meta;
    meta.captured = optional<DateTime>(o, "captured");
    meta.offset = optional<std::string>(o, "offset");
    meta.gps = optional<GPSPoint>(o, "gps");
    // The pixel size is the one part of the metadata that must be present. Its range isn't checked
    // here, so zero or a negative number is passed on as read.
    meta.pixelWidth = required<std::int64_t>(o, "pixelWidth");
    meta.pixelHeight = required<std::int64_t>(o, "pixelHeight");
    meta.camera = optional<std::string>(o, "camera");
    return meta;
}

template <>
ReportSettings decode<ReportSettings>(const Json& value) {
    const Json& o = requireObject(value);
    // Starts from the defaults of ReportSettings and overwrites what the document holds, so an
    // empty object {} reads as the default settings.
    ReportSettings s;
    readInto(o, "title", s.title);
    readInto(o, "client", s.client);
    readInto(o, "siteAddress", s.siteAddress);
    readInto(o, "reportDate", s.reportDate);
    readInto(o, "preparedBy", s.preparedBy);
    readInto(o, "perPage", s.perPage);
    readInto(o, "paper", s.paper);
    readInto(o, "landscape", s.landscape);
    readInto(o, "includeCover", s.includeCover);
    readInto(o, "coverShowsPhoto", s.coverShowsPhoto);
    // The field is itself an optional, so absence is a value of its own and is assigned as such,
    // unlike the fields read by readInto().
    s.coverPhoto = optional<Uuid>(o, "coverPhoto");
    readInto(o, "includeIndex", s.includeIndex);
    readInto(o, "sectionBreaks", s.sectionBreaks);
    readInto(o, "showHeader", s.showHeader);
    readInto(o, "showFooter", s.showFooter);
    readInto(o, "footerText", s.footerText);
    readInto(o, "numberPhotos", s.numberPhotos);
    readInto(o, "showNotes", s.showNotes);
    readInto(o, "captionTemplate", s.captionTemplate);
    readInto(o, "lookUpAddresses", s.lookUpAddresses);
    readInto(o, "dateStyle", s.dateStyle);
    readInto(o, "clock24", s.clock24);
    readInto(o, "quality", s.quality);
    return s;
}

template <>
ReportSection decode<ReportSection>(const Json& value) {
    const Json& o = requireObject(value);
    return ReportSection{required<Uuid>(o, "id"), required<std::string>(o, "name")};
}

template <>
ReportPhoto decode<ReportPhoto>(const Json& value) {
    const Json& o = requireObject(value);
    ReportPhoto p;
    p.id = required<Uuid>(o, "id");
    p.file = required<std::string>(o, "file");
    // Falls back to the stored file name, so `file` has to be read before this line.
    p.originalName = optional<std::string>(o, "originalName").value_or(p.file);
    p.sectionID = required<Uuid>(o, "sectionID");
    // The metadata may be missing as a whole, but when it is there it must hold both pixel sizes,
    // or the photo fails.
    readInto(o, "meta", p.meta);
    readInto(o, "caption", p.caption);
    readInto(o, "note", p.note);
    p.stampOverride = optional<std::string>(o, "stampOverride");
    p.address = optional<std::string>(o, "address");
    readInto(o, "quarterTurns", p.quarterTurns);
    return p;
}

template <>
PhotoPair decode<PhotoPair>(const Json& value) {
    const Json& o = requireObject(value);
    return PhotoPair{required<Uuid>(o, "before"), required<Uuid>(o, "after")};
}

// The ids are taken as they stand: nothing here matches a photo's sectionID with a section, or a
// pair with the photos.
template <>
Report decode<Report>(const Json& value) {
    const Json& o = requireObject(value);
    Report r;
    r.settings = required<ReportSettings>(o, "settings");
    // The three lists must be present even when empty: [] reads as no elements, while a missing or
    // null key fails the report.
    r.sections = decodeArray<ReportSection>(required<Json>(o, "sections"));
    r.photos = decodeArray<ReportPhoto>(required<Json>(o, "photos"));
    r.pairs = decodeArray<PhotoPair>(required<Json>(o, "pairs"));
    return r;
}

template <>
CompanyProfile decode<CompanyProfile>(const Json& value) {
    const Json& o = requireObject(value);
    return CompanyProfile{required<std::string>(o, "name"), required<std::string>(o, "details"),
                          optional<std::string>(o, "logoFile")};
}

template <>
ReportTemplate decode<ReportTemplate>(const Json& value) {
    const Json& o = requireObject(value);
    // Unlike ReportSettings, a template has no optional keys: leaving out one of them rejects the
    // template and, through decodeArray(), the whole list it stands in.
    ReportTemplate t;
    t.id = required<Uuid>(o, "id");
    t.name = required<std::string>(o, "name");
    t.builtIn = required<bool>(o, "builtIn");
    t.title = required<std::string>(o, "title");
    t.sections = required<std::vector<std::string>>(o, "sections");
    t.perPage = required<PerPage>(o, "perPage");
    t.paper = required<Paper>(o, "paper");
    t.landscape = required<bool>(o, "landscape");
    t.includeCover = required<bool>(o, "includeCover");
    t.includeIndex = required<bool>(o, "includeIndex");
    t.sectionBreaks = required<bool>(o, "sectionBreaks");
    t.captionTemplate = required<std::string>(o, "captionTemplate");
    t.footerText = required<std::string>(o, "footerText");
    t.showNotes = required<bool>(o, "showNotes");
    t.pairInOrder = required<bool>(o, "pairInOrder");
    return t;
}

// Lets parse() take a document whose top level is an array, as toJson() writes for a list of
// templates.
template <> std::vector<ReportTemplate> decode<std::vector<ReportTemplate>>(const Json& v) {
    return decodeArray<ReportTemplate>(v);
}

// Deeper nesting than this makes a document unreadable. Every reader of a JSON value
// (copying, comparing, writing) recurses once per level, so an unbounded depth from a
// damaged file would exhaust the stack; no document of ours nests beyond 5 levels.
constexpr std::size_t maximumDepth = 512;

// A pass over the text that only checks it and its depth, recursing nowhere.
class DepthCheck : public nlohmann::json_sax<Json> {
public:
    // The parser stops as soon as a callback returns false. Plain values return true because they
    // add no depth.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Malformed text ends up here, so the check fails for bad syntax as well as for depth.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Counts before comparing: the 512th open bracket passes and the 513th stops the parser.
    bool enter() { return ++depth_ <= maximumDepth; }
    bool leave() {
        --depth_;
        return true;
    }
    // Objects and arrays currently open, counted together, so mixed nesting is limited as well.
    std::size_t depth_ = 0;
};

bool withinDepth(std::string_view text) {
    DepthCheck check;
    // With strict set, text after the first complete value is an error: {} followed by {} fails.
    return Json::sax_parse(text, &check, nlohmann::detail::input_format_t::json, /*strict=*/true,
                           /*ignore_comments=*/false);
}

template <class T>
std::optional<T> parse(std::string_view text) {
    // Has to come before the tree is built, since the recursion to be avoided starts with the
    // first copy of a deep value.
    if (!withinDepth(text)) return std::nullopt;
    // With exceptions off, a syntax error gives a discarded value, tested next, instead of a
    // throw.
    Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return std::nullopt;
    try {
        return decode<T>(document);
    } catch (const DecodeError&) {
        // The readers' own errors and the library's type errors both become an empty result, so
        // bad content doesn't reach the caller as an exception.
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// ---- encoding ------------------------------------------------------------------------

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// Leaves the key out instead of writing null. member() treats the two alike, so the value reads
// back as empty.
template <class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

// Chosen over the template for optional doubles, being the exact non-template match. NaN and
// infinity drop the key here, where a required number is written as 0.
void putOptional(Json& object, const char* key, const std::optional<double>& value) {
    if (value && std::isfinite(*value)) object[key] = *value;
}

Json encode(const GPSPoint& p) {
    Json o = Json::object();
    // JSON has no NaN or infinity, and the library would write null for them, which
    // required<double>() rejects. Zero keeps the document readable.
    o["latitude"] = finiteOrZero(p.latitude);
    o["longitude"] = finiteOrZero(p.longitude);
    putOptional(o, "altitude", p.altitude);
    return o;
}

Json encode(const PhotoMeta& m) {
    Json o = Json::object();
    // Wrapped as an optional double to reach the overload that drops non-finite values: a capture
    // time of NaN reads back as no capture time, not as time 0.
    if (m.captured) putOptional(o, "captured", std::optional<double>(m.captured->seconds));
    putOptional(o, "offset", m.offset);
    if (m.gps) o["gps"] = encode(*m.gps);
    o["pixelWidth"] = m.pixelWidth;
    o["pixelHeight"] = m.pixelHeight;
    putOptional(o, "camera", m.camera);
    return o;
}

Json encode(const ReportSettings& s) {
    Json o = Json::object();
    o["title"] = s.title;
    o["client"] = s.client;
    o["siteAddress"] = s.siteAddress;
    o["reportDate"] = finiteOrZero(s.reportDate.seconds);
    o["preparedBy"] = s.preparedBy;
    // rawValue() gives the form that decodeEnum() expects back: a number for perPage, strings for
    // the other enums.
    o["perPage"] = rawValue(s.perPage);
    o["paper"] = rawValue(s.paper);
    o["landscape"] = s.landscape;
    o["includeCover"] = s.includeCover;
    o["coverShowsPhoto"] = s.coverShowsPhoto;
    if (s.coverPhoto) o["coverPhoto"] = s.coverPhoto->toString();
    o["includeIndex"] = s.includeIndex;
    o["sectionBreaks"] = s.sectionBreaks;
    o["showHeader"] = s.showHeader;
    o["showFooter"] = s.showFooter;
    o["footerText"] = s.footerText;
    o["numberPhotos"] = s.numberPhotos;
    o["showNotes"] = s.showNotes;
    o["captionTemplate"] = s.captionTemplate;
    o["lookUpAddresses"] = s.lookUpAddresses;
    o["dateStyle"] = rawValue(s.dateStyle);
    o["clock24"] = s.clock24;
    o["quality"] = rawValue(s.quality);
    return o;
}

// The library makes an object of a braced list when each element is a pair that starts with a
// string, as here.
Json encode(const ReportSection& s) { return Json{{"id", s.id.toString()}, {"name", s.name}}; }

Json encode(const ReportPhoto& p) {
    Json o = Json::object();
    o["id"] = p.id.toString();
    o["file"] = p.file;
    o["originalName"] = p.originalName;
    o["sectionID"] = p.sectionID.toString();
    o["meta"] = encode(p.meta);
    o["caption"] = p.caption;
    o["note"] = p.note;
    putOptional(o, "stampOverride", p.stampOverride);
    putOptional(o, "address", p.address);
    o["quarterTurns"] = p.quarterTurns;
    return o;
}

Json encode(const PhotoPair& p) { return Json{{"before", p.before.toString()}, {"after", p.after.toString()}}; }

// Declared early for encode(Report) just below; the body has to wait for the last encode()
// overload.
template <class T>
Json encodeArray(const std::vector<T>& values);

Json encode(const Report& r) {
    Json o = Json::object();
    o["settings"] = encode(r.settings);
    o["sections"] = encodeArray(r.sections);
    o["photos"] = encodeArray(r.photos);
    o["pairs"] = encodeArray(r.pairs);
    return o;
}

Json encode(const CompanyProfile& c) {
    Json o = Json::object();
    o["name"] = c.name;
    o["details"] = c.details;
    putOptional(o, "logoFile", c.logoFile);
    return o;
}

Json encode(const ReportTemplate& t) {
    Json o = Json::object();
    o["id"] = t.id.toString();
    o["name"] = t.name;
    o["builtIn"] = t.builtIn;
    o["title"] = t.title;
    o["sections"] = t.sections;
    o["perPage"] = rawValue(t.perPage);
    o["paper"] = rawValue(t.paper);
    o["landscape"] = t.landscape;
    o["includeCover"] = t.includeCover;
    o["includeIndex"] = t.includeIndex;
    o["sectionBreaks"] = t.sectionBreaks;
    o["captionTemplate"] = t.captionTemplate;
    o["footerText"] = t.footerText;
    o["showNotes"] = t.showNotes;
    o["pairInOrder"] = t.pairInOrder;
    return o;
}

// Must stay below the encode() overloads: a template finds the ones declared above it, and later
// ones only through the namespace of the element's type.
template <class T>
Json encodeArray(const std::vector<T>& values) {
    Json array = Json::array();
    for (const T& value : values) array.push_back(encode(value));
    return array;
}

std::string dump(const Json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string toJson(const Report& value) { return dump(encode(value)); }
std::string toJson(const ReportSettings& value) { return dump(encode(value)); }
std::string toJson(const ReportSection& value) { return dump(encode(value)); }
std::string toJson(const ReportPhoto& value) { return dump(encode(value)); }
std::string toJson(const PhotoPair& value) { return dump(encode(value)); }
std::string toJson(const PhotoMeta& value) { return dump(encode(value)); }
std::string toJson(const GPSPoint& value) { return dump(encode(value)); }
std::string toJson(const CompanyProfile& value) { return dump(encode(value)); }
std::string toJson(const ReportTemplate& value) { return dump(encode(value)); }
// Lists go through encodeArray() directly, as no encode() overload takes a vector.
std::string toJson(const std::vector<ReportTemplate>& value) { return dump(encodeArray(value)); }

// A new type needs its own line here, a decode() specialisation above and, for writing, an
// encode() and a toJson() overload.
template <> std::optional<Report> fromJson<Report>(std::string_view t) { return parse<Report>(t); }
template <> std::optional<ReportSettings> fromJson<ReportSettings>(std::string_view t) { return parse<ReportSettings>(t); }
template <> std::optional<ReportSection> fromJson<ReportSection>(std::string_view t) { return parse<ReportSection>(t); }
template <> std::optional<ReportPhoto> fromJson<ReportPhoto>(std::string_view t) { return parse<ReportPhoto>(t); }
template <> std::optional<PhotoPair> fromJson<PhotoPair>(std::string_view t) { return parse<PhotoPair>(t); }
template <> std::optional<PhotoMeta> fromJson<PhotoMeta>(std::string_view t) { return parse<PhotoMeta>(t); }
template <> std::optional<GPSPoint> fromJson<GPSPoint>(std::string_view t) { return parse<GPSPoint>(t); }
template <> std::optional<CompanyProfile> fromJson<CompanyProfile>(std::string_view t) { return parse<CompanyProfile>(t); }
template <> std::optional<ReportTemplate> fromJson<ReportTemplate>(std::string_view t) { return parse<ReportTemplate>(t); }
template <> std::optional<std::vector<ReportTemplate>> fromJson<std::vector<ReportTemplate>>(std::string_view t) {
    return parse<std::vector<ReportTemplate>>(t);
}

}  // namespace lumograph::json
