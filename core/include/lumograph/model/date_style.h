#pragma once

#include <array>
#include <string_view>

#include "lumograph/model/enum_cases.h"

namespace lumograph {

// How caption dates are written.
enum class DateStyle { medium, numeric, iso };

template <>
struct EnumCases<DateStyle> {
    static constexpr std::array all{DateStyle::medium, DateStyle::numeric, DateStyle::iso};
};

std::string_view rawValue(DateStyle value);

// A fixed text showing the form of the style, such as "Oct 14, 2026".
std::string_view example(DateStyle value);

}  // namespace lumograph
