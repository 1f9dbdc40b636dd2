#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lumograph/base/uuid.h"
#include "lumograph/geometry/size.h"
#include "lumograph/layout/index_row.h"
#include "lumograph/layout/page_frame.h"
#include "lumograph/layout/report_page.h"

namespace lumograph {

struct Report;

// A report laid out into pages. A plain value, computed in full by Paginator::layout;
// page numbers count the cover and the index pages.
struct ReportLayout {
    PageFrame frame;
    std::vector<ReportPage> pages;
    std::vector<IndexRow> index;  // one row per item, in report order
    // The number of each item, by the item's id (the single photo or the pair's before photo).
    std::unordered_map<Uuid, std::int64_t> numbers;
    // The page of every placed photo, both photos of a pair included.
    std::unordered_map<Uuid, std::int64_t> pageOf;
    std::int64_t photoCount = 0;  // entries of the report's photo list
    std::int64_t photoSections = 0;  // the different sections those photos are in
    std::int64_t itemCount = 0;   // items laid out

    // The largest size, in points, at which each photo is drawn anywhere in the document
    // (photo pages and the cover). `report` is the report the layout was made from.
    std::unordered_map<Uuid, Size> imageBoxes(const Report& report) const;

    friend bool operator==(const ReportLayout&, const ReportLayout&) = default;
};

}  // namespace lumograph
