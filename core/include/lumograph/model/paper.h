#pragma once

#include <array>
#include <string_view>

#include "lumograph/geometry/size.h"
#include "lumograph/model/enum_cases.h"

namespace lumograph {

enum class Paper { letter, a4 };

template <>
struct EnumCases<Paper> {
    static constexpr std::array all{Paper::letter, Paper::a4};
};

std::string_view rawValue(Paper value);
std::string_view label(Paper value);

// The portrait size in points; landscape pages exchange width and height.
Size paperSize(Paper value);

}  // namespace lumograph
