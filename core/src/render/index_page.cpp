// A photo index page: title, column headers, and one striped row per item.
#include <fmt/format.h>

#include "lumograph/layout/paginator.h"
#include "render/page_drawing.h"

namespace lumograph::ReportRenderer {
namespace {

using cairo::Face;

constexpr Color stripe{0.96, 0.965, 0.97, 1};

}  // namespace

void drawIndex(const IndexRange& range, const ReportContent& content, cairo::Canvas& canvas) {
    const Rect& r = content.layout->frame.content;
    // The line under the column headers; rows hang down from it.
    const double top = r.maxY() - Paginator::indexTitleHeight - Paginator::indexHeaderHeight;
    // Columns are laid out from the right edge inwards, and the caption gets what is left. For a
    // content width of 540 starting at 36, pageX is 538, the section column is 129.6 wide from
    // 398.4, and the caption runs from 120 for 266.4.
    const double pageX = r.maxX() - 38;
    const double sectionWidth = std::min(0.24 * r.width, 150.0);
    const double sectionX = pageX - 10 - sectionWidth;
    const double captionX = r.minX() + 84;
    const double captionWidth = sectionX - 12 - captionX;

    // Only the first index page starts at row 0; the others are marked as continued.
    canvas.drawLine(range.lower == 0 ? "Photo index" : "Photo index (continued)", Face::bold, 15, ink,
                    {r.minX(), r.maxY() - 20}, r.width, Align::left);

    const double headerY = top + 5;
    canvas.drawLine("#", Face::medium, 7.5, secondary, {r.minX() + 4, headerY}, 24, Align::left);
    canvas.drawLine("PHOTO", Face::medium, 7.5, secondary, {r.minX() + 32, headerY}, 44, Align::left);
    canvas.drawLine("CAPTION", Face::medium, 7.5, secondary, {captionX, headerY}, captionWidth, Align::left);
    canvas.drawLine("SECTION", Face::medium, 7.5, secondary, {sectionX, headerY}, sectionWidth, Align::left);
    canvas.drawLine("PAGE", Face::medium, 7.5, secondary, {r.maxX() - 4, headerY}, 34, Align::right);
    canvas.strokeLine({r.minX(), top}, {r.maxX(), top}, rule, 0.75);

    const auto& rows = content.layout->index;
    // j is the row's place in the whole index and k its place on this page, so positions and
    // stripes start afresh on each page. range.upper is not included.
    for (std::int64_t j = range.lower, k = 0; j < range.upper; ++j, ++k) {
        // Guards the access below against a range that reaches past the index; k still advances.
        if (j < 0 || j >= static_cast<std::int64_t>(rows.size())) continue;
        const IndexRow& row = rows[static_cast<std::size_t>(j)];
        const Rect rowRect{r.minX(), top - Paginator::indexRowHeight * static_cast<double>(k + 1), r.width,
                           Paginator::indexRowHeight};
        if (k % 2 == 1) canvas.fillRect(rowRect, stripe);
        const double b = rowRect.midY() - 3;

        canvas.drawLine(fmt::format("{}", row.number), Face::medium, 9, ink, {r.minX() + 4, b}, 24, Align::left);

        const std::vector<Uuid> ids = row.item.photoIDs();
        // A pair shares the width of a single picture: two boxes of 19 with a gap of 2 make 40.
        // They start at 32 and 53, and the second ends at 72, just as a single one does.
        const double pictureWidth = ids.size() == 1 ? 40 : (40 - 2) / 2.0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const ReportPhoto* photo = content.report->photo(ids[i]);
            // A photo the report does not hold leaves its box empty while the rest of the row is
            // drawn.
            if (photo == nullptr) continue;
            const Rect box{r.minX() + 32 + static_cast<double>(i) * (pictureWidth + 2), rowRect.minY() + 2,
                           pictureWidth, 26};
            drawPhoto(ids[i], Paginator::aspectFit(photo->aspect(), box), content, canvas);
        }

        const CaptionParts parts = captionParts(row.item, content);
        if (!parts.title.empty()) {
            // With a stamp below it, the title moves up 5 to make room; alone, it shares the
            // baseline of the number and page columns.
            canvas.drawLine(parts.title, Face::regular, 9, ink, {captionX, parts.stamp.empty() ? b : b + 5},
                            captionWidth, Align::left);
        }
        if (!parts.stamp.empty()) {
            canvas.drawLine(parts.stamp, Face::regular, 7, secondary, {captionX, b - 6}, captionWidth, Align::left);
        }
        if (!row.section.empty()) {
            canvas.drawLine(row.section, Face::regular, 9, secondary, {sectionX, b}, sectionWidth, Align::left);
        }
        // Right-aligned like its header, so the last digits line up under it.
        canvas.drawLine(fmt::format("{}", row.page), Face::regular, 9, ink, {r.maxX() - 4, b}, 34, Align::right);
    }
}

}  // namespace lumograph::ReportRenderer
