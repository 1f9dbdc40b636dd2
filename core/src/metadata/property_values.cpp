/*
 * Looks up a key and hands its value out as the type asked for. The three readers share find(),
 * and a missing key gives the same empty result as a value of an unsuitable kind. Integers and
 * reals convert into each other, but text is never parsed as a number.
 */
#include "metadata/property_values.h"

#include <cmath>

namespace lumograph::properties {
namespace {

const PropertyValue* find(const PropertyDictionary& dictionary, std::string_view key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::int64_t> integerValue(const PropertyDictionary& dictionary, std::string_view key) {
    const PropertyValue* value = find(dictionary, key);
    if (value == nullptr) return std::nullopt;
    if (const auto* whole = std::get_if<std::int64_t>(value)) return *whole;
    if (const auto* real = std::get_if<double>(value)) {
        // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        double truncated = std::trunc(*real);
        // Converting a double outside the range of int64 is undefined; 2^63 itself is outside.
        if (std::isfinite(truncated) && truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0) {
            return static_cast<std::int64_t>(truncated);
        }
    }
    return std::nullopt;
}

std::optional<double> doubleValue(const PropertyDictionary& dictionary, std::string_view key) {
    const PropertyValue* value = find(dictionary, key);
    if (value == nullptr) return std::nullopt;
    if (const auto* real = std::get_if<double>(value)) return *real;
    if (const auto* whole = std::get_if<std::int64_t>(value)) return static_cast<double>(*whole);
    return std::nullopt;
}

const std::string* textValue(const PropertyDictionary& dictionary, std::string_view key) {
    const PropertyValue* value = find(dictionary, key);
    // Points into the dictionary without copying, so the result is valid only while that entry
    // exists unchanged.
    return value == nullptr ? nullptr : std::get_if<std::string>(value);
}

}  // namespace lumograph::properties
