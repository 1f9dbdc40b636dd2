#pragma once

#include <cstdint>

namespace lumograph {

// A picture's size in whole pixels.
struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;

    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

}  // namespace lumograph
