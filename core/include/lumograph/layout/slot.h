#pragma once

#include <cstdint>

#include "lumograph/geometry/rect.h"
#include "lumograph/model/report_item.h"

namespace lumograph {

// One filled cell of a photo page.
struct Slot {
    ReportItem item;
    std::int64_t number = 0;  // the item's number, from 1, over the whole report
    Rect cell;                // the whole cell
    Rect imageBox;            // the part of the cell for the picture(s)
    Rect caption;             // the caption band at the bottom of the cell

    friend bool operator==(const Slot&, const Slot&) = default;
};

}  // namespace lumograph
