/*
 * Converts between JSON bytes and the package's own types. The decoders share one pattern: parse
 * without exceptions, require an object at the top, then test each member's type before reading
 * it. A failure in any nested part drops the whole result, so callers get a complete value or
 * nothing. Only shape is judged here; limits on length, characters and hosts belong to the
 * validator.
 */
#include "json/feed_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace sidelist::json {

namespace {

using nlohmann::json;

// The value must already be known to be a string, or get_ref throws. Passing the size keeps text
// after an embedded null character.
QString toQString(const json& value) {
    const auto& text = value.get_ref<const json::string_t&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A whole number as the platform decoder reads one: an integer, or a floating-point
// number with no fractional part, within the range of a 64-bit integer.
std::optional<long long> wholeNumber(const json& value) {
    // The library stores non-negative integers as unsigned and also reports those as integers, so
    // this branch is left with the signed ones.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<long long>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2.0 gives 2, while 2.5 gives nothing. The bound of 9.2e18 lies just under the 64-bit
        // limit of about 9.223e18, so the cast below cannot overflow.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        return static_cast<long long>(d);
    }
    return std::nullopt;
}

// A required string member.
bool requiredString(const json& object, const char* key, QString& out) {
    // A null member is not a string, so it fails here just as a missing one does.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return false;
    out = toQString(*found);
    return true;
}

// An optional string member: absent and null are both "absent".
bool optionalString(const json& object, const char* key, std::optional<QString>& out) {
    // The result tells whether the member was acceptable, not whether it was there; `out` keeps
    // its value when the member is absent or null.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    out = toQString(*found);
    return true;
}

// Members that are not looked up here are ignored, so extra keys do not make an entry fail.
std::optional<MoreAppsEntry> decodeEntry(const json& object) {
    if (!object.is_object()) return std::nullopt;
    MoreAppsEntry entry;
    if (!requiredString(object, "id", entry.id) || !requiredString(object, "name", entry.name) ||
        !requiredString(object, "detail", entry.detail) ||
        !requiredString(object, "symbol", entry.symbol) ||
        !requiredString(object, "tint", entry.tint) || !requiredString(object, "url", entry.url) ||
        !optionalString(object, "bundleId", entry.bundleId)) {
        return std::nullopt;
    }
    const auto localized = object.find("localized");
    if (localized != object.end() && !localized->is_null()) {
        if (!localized->is_object()) return std::nullopt;
        std::map<QString, MoreAppsEntry::Localized> replacements;
        for (const auto& [key, value] : localized->items()) {
            if (!value.is_object()) return std::nullopt;
            MoreAppsEntry::Localized local;
            if (!optionalString(value, "name", local.name) ||
                !optionalString(value, "detail", local.detail)) {
                return std::nullopt;
            }
            replacements[QString::fromStdString(key)] = std::move(local);
        }
        // An empty "localized" object gives an empty map, while an absent or null one leaves the
        // field without a value.
        entry.localized = std::move(replacements);
    }
    return entry;
}

}  // namespace

std::optional<MoreAppsFeed> decodeFeed(const QByteArray& bytes) {
    // The last argument turns exceptions off; bad input then yields a discarded value, which the
    // next line tests.
    const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto schema = document.find("schema");
    const auto apps = document.find("apps");
    if (schema == document.end() || apps == document.end() || !apps->is_array()) return std::nullopt;
    const auto schemaNumber = wholeNumber(*schema);
    if (!schemaNumber) return std::nullopt;
    MoreAppsFeed feed;
    feed.schema = *schemaNumber;
    feed.apps.reserve(apps->size());
    for (const auto& item : *apps) {
        auto entry = decodeEntry(item);
        // One bad entry refuses the whole feed rather than being skipped.
        if (!entry) return std::nullopt;
        feed.apps.push_back(std::move(*entry));
    }
    return feed;
}

// An empty object is valid and gives a Meta with no values. When nothing is returned, the loader's
// isDue() treats the check as due.
std::optional<MoreAppsLoader::Meta> decodeMeta(const QByteArray& bytes) {
    const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    MoreAppsLoader::Meta meta;
    if (!optionalString(document, "etag", meta.etag) ||
        !optionalString(document, "lastModified", meta.lastModified)) {
        return std::nullopt;
    }
    const auto checked = document.find("checkedAt");
    if (checked != document.end() && !checked->is_null()) {
        if (!checked->is_number()) return std::nullopt;
        const double seconds = checked->get<double>();
        if (!std::isfinite(seconds)) return std::nullopt;
        meta.checkedAt = seconds;
    }
    return meta;
}

QByteArray encodeMeta(const MoreAppsLoader::Meta& meta) {
    // Starting from an object matters when no field is set: it writes "{}", which decodeMeta
    // accepts, where a default json value would write "null", which it refuses.
    json document = json::object();
    if (meta.etag) document["etag"] = meta.etag->toStdString();
    if (meta.lastModified) document["lastModified"] = meta.lastModified->toStdString();
    if (meta.checkedAt) document["checkedAt"] = *meta.checkedAt;
    return QByteArray::fromStdString(document.dump());
}

std::optional<QHash<QString, QString>> decodeStringTable(const QByteArray& bytes) {
    const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    QHash<QString, QString> table;
    for (const auto& [key, value] : document.items()) {
        // One value that is not a string refuses the whole table; the language code then falls
        // back to the English keys.
        if (!value.is_string()) return std::nullopt;
        table.insert(QString::fromStdString(key), toQString(value));
    }
    return table;
}

}  // namespace sidelist::json
