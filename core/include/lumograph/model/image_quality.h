#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "lumograph/model/enum_cases.h"

namespace lumograph {

// The image quality of the PDF export: the print resolution photos are sized for and the
// JPEG quality they are re-encoded with.
enum class ImageQuality { compact, standard, high, full };

template <>
struct EnumCases<ImageQuality> {
    static constexpr std::array all{ImageQuality::compact, ImageQuality::standard, ImageQuality::high,
                                    ImageQuality::full};
};

std::string_view rawValue(ImageQuality value);
std::string_view label(ImageQuality value);
std::string_view detail(ImageQuality value);

// Dots per inch photos are sized for; none for `full`, whose photos keep their own size.
std::optional<int> dpi(ImageQuality value);

// Lossy compression quality from 0 to 1.
double jpegQuality(ImageQuality value);

}  // namespace lumograph
