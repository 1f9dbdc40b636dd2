#pragma once

#include <utility>
#include <vector>

#include "lumograph/geometry/rect.h"
#include "lumograph/layout/page_frame.h"
#include "lumograph/layout/report_layout.h"
#include "lumograph/model/report.h"

// Page geometry and pagination: pure computation on values, safe from any thread.
namespace lumograph::Paginator {

inline constexpr double sectionHeadingHeight = 30;
inline constexpr double gutter = 14;
inline constexpr double indexTitleHeight = 36;
inline constexpr double indexHeaderHeight = 18;
inline constexpr double indexRowHeight = 30;

struct Grid {
    int columns = 1;
    int rows = 1;
    friend bool operator==(const Grid&, const Grid&) = default;
};

// One grid cell of a photo page: the cell, the image box above, the caption band below.
struct Cell {
    Rect cell;
    Rect imageBox;
    Rect caption;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Lays the report out into pages. Never fails.
ReportLayout layout(const Report& report);

Grid grid(PerPage perPage, bool landscape);
double captionHeight(const ReportSettings& settings);
// The cells of a photo page, row by row from the top left.
std::vector<Cell> cells(const ReportSettings& settings, const PageFrame& frame);

// The largest rectangle of `aspect` (width / height) centred in `box`; the box itself for
// a non-positive aspect or an empty box.
Rect aspectFit(double aspect, const Rect& box);

// Where the photos of an item are drawn in an image box: one rectangle for a single photo,
// before then after for a pair (the two at the same height).
std::vector<std::pair<Uuid, Rect>> imageRects(const ReportItem& item, const Report& report, const Rect& box);

}  // namespace lumograph::Paginator
