#pragma once

#include <optional>

namespace lumograph {

// Each settings enumeration lists its cases, in the order pickers offer them, by
// specialising EnumCases with a constexpr array `all`, and gives its stored form through
// an overload of rawValue().
template <class E>
struct EnumCases;

template <class E>
constexpr const auto& allCases() {
    return EnumCases<E>::all;
}

// The case whose stored form is `raw`; none when no case has it (matched exactly).
template <class E, class Raw>
constexpr std::optional<E> enumFromRaw(const Raw& raw) {
    for (E value : allCases<E>()) {
        if (rawValue(value) == raw) return value;
    }
    return std::nullopt;
}

}  // namespace lumograph
