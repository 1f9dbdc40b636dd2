#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumograph {

// Mixes one value's hash into a running seed. Value types hash the same fields their
// equality compares, in the same order, so equal values always hash alike.
inline void hashMix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4);
}

// Doubles compare numerically: 0 equals -0, so both must hash alike.
inline std::size_t hashDouble(double value) {
    return value == 0.0 ? 0 : std::hash<double>{}(value);
}

template <class T>
void hashAdd(std::size_t& seed, const T& value) {
    if constexpr (std::is_same_v<T, double>) {
        hashMix(seed, hashDouble(value));
    } else {
        hashMix(seed, std::hash<T>{}(value));
    }
}

template <class T>
void hashAdd(std::size_t& seed, const std::optional<T>& value) {
    hashMix(seed, value.has_value());
    if (value) hashAdd(seed, *value);
}

template <class T>
void hashAdd(std::size_t& seed, const std::vector<T>& values) {
    hashMix(seed, values.size());
    for (const T& value : values) hashAdd(seed, value);
}

template <class... T>
std::size_t hashAll(const T&... values) {
    std::size_t seed = 0;
    (hashAdd(seed, values), ...);
    return seed;
}

}  // namespace lumograph
