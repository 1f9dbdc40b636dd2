#pragma once

#include <optional>

#include "lumograph/geometry/rect.h"
#include "lumograph/geometry/size.h"

namespace lumograph {

// The rectangles of the cover page. Pages less than 700 points high (in practice every
// landscape page) use a compact arrangement.
struct CoverLayout {
    Rect page;
    Rect top;                  // the band for logo and company block
    std::optional<Rect> logo;  // present only with a logo
    Rect company;
    Rect title;
    std::optional<Rect> photo;  // present only with a cover photo
    Rect details;

    static CoverLayout make(bool hasLogo, bool hasPhoto, Size pageSize);

    friend bool operator==(const CoverLayout&, const CoverLayout&) = default;
};

}  // namespace lumograph
