/*
 * Turns the paper settings into the rectangles a page is built from: the margin box, with strips
 * for header and footer cut off it and the content area left in between. The y axis grows upwards,
 * so the header lies at the largest y.
 */
#include "lumograph/layout/page_frame.h"

#include <algorithm>
#include <cmath>

#include "lumograph/layout/paginator.h"

namespace lumograph {

PageFrame PageFrame::make(const ReportSettings& settings) {
    PageFrame frame;
    Size paper = paperSize(settings.paper);
    frame.size = settings.landscape ? Size{paper.height, paper.width} : paper;

    Rect inner = Rect{0, 0, frame.size.width, frame.size.height}.insetBy(frame.margin, frame.margin);
    double top = inner.maxY();
    double bottom = inner.minY();
    if (settings.showHeader) {
        frame.header = Rect{inner.minX(), top - headerHeight, inner.width, headerHeight};
        // The extra 10 is the gap to the content; without a header the content reaches the margin.
        top -= headerHeight + 10;
    }
    if (settings.showFooter) {
        frame.footer = Rect{inner.minX(), bottom, inner.width, footerHeight};
        bottom += footerHeight + 8;
    }
    frame.content = Rect{inner.minX(), bottom, inner.width, top - bottom};
    return frame;
}

int PageFrame::indexRowsPerPage() const {
    double rows = (content.height - Paginator::indexTitleHeight - Paginator::indexHeaderHeight) /
                  Paginator::indexRowHeight;
    // At least one row, because layout() divides by this value.
    return std::max(1, static_cast<int>(std::trunc(rows)));
}

}  // namespace lumograph
