#pragma once

namespace lumograph {

// A width and a height, in PDF points unless said otherwise.
struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

}  // namespace lumograph
