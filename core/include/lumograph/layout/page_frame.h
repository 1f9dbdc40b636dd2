#pragma once

#include <optional>

#include "lumograph/geometry/rect.h"
#include "lumograph/geometry/size.h"
#include "lumograph/model/report_settings.h"

namespace lumograph {

// The page geometry of a report: paper size, the header and footer bands, and the
// content area left for the page body.
struct PageFrame {
    static constexpr double headerHeight = 34;
    static constexpr double footerHeight = 24;

    Size size;           // the paper's portrait size, swapped in landscape
    double margin = 36;  // always 36
    std::optional<Rect> header;  // absent when the header is off
    std::optional<Rect> footer;  // absent when the footer is off
    Rect content;

    static PageFrame make(const ReportSettings& settings);

    // How many photo index rows fit on one index page; at least 1.
    int indexRowsPerPage() const;

    friend bool operator==(const PageFrame&, const PageFrame&) = default;
};

}  // namespace lumograph
