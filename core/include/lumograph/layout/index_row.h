#pragma once

#include <cstdint>
#include <string>

#include "lumograph/model/report_item.h"

namespace lumograph {

// One row of the photo index.
struct IndexRow {
    std::int64_t number = 0;
    ReportItem item;
    std::string section;    // the name of the item's section
    std::int64_t page = 0;  // the photo page that shows the item

    friend bool operator==(const IndexRow&, const IndexRow&) = default;
};

}  // namespace lumograph
