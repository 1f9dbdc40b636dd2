/*
 * Places the blocks of a report's cover page in coordinates where y grows upwards: the top band
 * with logo and company first, then title, details and photo, each placed from the edges of those
 * before it.
 */
#include "lumograph/layout/cover_layout.h"

#include <algorithm>

namespace lumograph {
namespace {

struct CoverSpacing {
    double detailsHeight;
    double titleHeightWithPhoto;
    double gapBelowTop;
    double gapUnderTitle;
    double gapAboveDetails;
};

constexpr CoverSpacing regular{150, 84, 30, 18, 22};
constexpr CoverSpacing compact{128, 60, 16, 10, 14};

}  // namespace

CoverLayout CoverLayout::make(bool hasLogo, bool hasPhoto, Size pageSize) {
    CoverLayout c;
    c.page = Rect{0, 0, pageSize.width, pageSize.height};
    Rect inner = c.page.insetBy(54, 54);
    c.top = Rect{inner.minX(), inner.maxY() - 72, inner.width, 72};
    if (hasLogo) {
        Rect logo{c.top.minX(), c.top.minY(), std::min(0.4 * c.top.width, 220.0), 72};
        c.logo = logo;
        c.company = Rect{logo.maxX() + 16, c.top.minY(), c.top.maxX() - logo.maxX() - 16, 72};
    } else {
        c.company = c.top;
    }

    // Pages lower than 700 get the tighter spacing, so that more height is left for the photo.
    const CoverSpacing& s = pageSize.height < 700 ? compact : regular;
    if (hasPhoto) {
        c.title = Rect{inner.minX(), c.top.minY() - s.gapBelowTop - s.titleHeightWithPhoto, inner.width,
                       s.titleHeightWithPhoto};
        c.details = Rect{inner.minX(), inner.minY(), inner.width, s.detailsHeight};
        // The photo takes what is left between details and title. At height 842: top band from
        // 716, title from 602, details up to 204, photo from 226 with height 602 - 18 - 226 = 358.
        double photoY = c.details.maxY() + s.gapAboveDetails;
        c.photo = Rect{inner.minX(), photoY, inner.width, std::max(c.title.minY() - s.gapUnderTitle - photoY, 40.0)};
    } else {
        c.title = Rect{inner.minX(), inner.midY(), inner.width, 110};
        c.details = Rect{inner.minX(), inner.midY() - 24 - s.detailsHeight, inner.width, s.detailsHeight};
    }
    return c;
}

}  // namespace lumograph
