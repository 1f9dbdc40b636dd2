#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lumograph/model/enum_cases.h"

namespace lumograph {

// Photos per photo page; stored as the integer itself.
enum class PerPage : std::int64_t { one = 1, two = 2, four = 4, six = 6 };

template <>
struct EnumCases<PerPage> {
    static constexpr std::array all{PerPage::one, PerPage::two, PerPage::four, PerPage::six};
};

constexpr std::int64_t rawValue(PerPage value) { return static_cast<std::int64_t>(value); }

// "1 per page", "2 per page", ...
std::string label(PerPage value);

}  // namespace lumograph
