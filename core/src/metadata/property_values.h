#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lumograph/metadata/image_properties.h"

// Typed reads from a property dictionary: a value of another kind than the one asked for
// counts as absent.
namespace lumograph::properties {

// A whole number, or a real number with its fraction dropped; none for a real number that
// is not finite or beyond the 64-bit range.
std::optional<std::int64_t> integerValue(const PropertyDictionary& dictionary, std::string_view key);

// A real number, or a whole number converted.
std::optional<double> doubleValue(const PropertyDictionary& dictionary, std::string_view key);

// A text; null when absent or not a text.
const std::string* textValue(const PropertyDictionary& dictionary, std::string_view key);

}  // namespace lumograph::properties
