// The body of a photo page: section heading, then each slot's pictures and caption.
#include <fmt/format.h>

#include "lumograph/layout/paginator.h"
#include "render/page_drawing.h"

namespace lumograph::ReportRenderer {
namespace {

using cairo::Face;
using cairo::TextRun;

constexpr Color plateColor{0.08, 0.10, 0.12, 0.78};

struct CaptionSizes {
    double title;
    double detail;
};

// Type gets smaller as more photos share a page. The return after the switch gives a value outside
// the enumerators the same sizes as four per page.
CaptionSizes captionSizes(PerPage perPage) {
    switch (perPage) {
        case PerPage::one: return {12, 9.5};
        case PerPage::two: return {11, 9};
        case PerPage::four: return {10, 8.5};
        case PerPage::six: return {9, 7.8};
    }
    return {10, 8.5};
}

}  // namespace

void drawBadge(std::string_view label, cairo::Canvas& canvas, const Rect& box, double size) {
    const double fontSize = std::max(0.9 * size, 6.5);
    const std::vector<TextRun> run{TextRun{label, Face::bold, fontSize, white}};
    const double textWidth = canvas.lineWidth(run);
    const double plateHeight = 1.6 * size;
    const Rect plate{box.minX() + 5, box.maxY() - 5 - plateHeight, textWidth + 10, plateHeight};
    canvas.save();
    canvas.fillRoundedRect(plate, 3, plateColor);
    // Never truncated: the plate is as wide as the label.
    canvas.drawLine(run, {plate.minX() + 5, plate.minY() + 0.3 * plateHeight}, textWidth + 10, Align::left);
    canvas.restore();
}

void drawPhotoPage(const ReportPage& page, const ReportContent& content, cairo::Canvas& canvas) {
    const Rect& area = content.layout->frame.content;
    const ReportSettings& settings = content.report->settings;

    if (page.heading) {
        std::vector<TextRun> runs{TextRun{*page.heading, Face::bold, 14, ink}};
        if (page.continued) runs.push_back(TextRun{" (continued)", Face::regular, 11, secondary});
        canvas.drawLine(runs, {area.minX(), area.maxY() - 18}, area.width, Align::left);
    }

    const CaptionSizes sizes = captionSizes(settings.perPage);
    for (const Slot& slot : page.slots) {
        for (const auto& [id, rect] : Paginator::imageRects(slot.item, *content.report, slot.imageBox)) {
            // False means the report has no such photo, so nothing was drawn and there is nothing
            // to label. A photo whose image can't be had still gets a placeholder, and its badge.
            if (!drawFramedPhoto(id, rect, content, canvas)) continue;
            if (slot.item.isPair()) drawBadge(id == slot.item.id() ? "BEFORE" : "AFTER", canvas, rect, sizes.detail);
        }

        const CaptionParts parts = captionParts(slot.item, content);
        const Rect& caption = slot.caption;
        // With numbering on, the title is never empty, so a slot without title text still shows
        // its number.
        std::string title = settings.numberPhotos ? fmt::format("{}.  {}", slot.number, parts.title) : parts.title;
        if (!title.empty()) {
            canvas.drawLine(title, Face::bold, sizes.title, ink, {caption.minX(), caption.maxY() - sizes.title - 2},
                            caption.width, Align::left);
        }
        std::string detail = parts.stamp;
        if (settings.showNotes && !parts.note.empty()) detail = detail.empty() ? parts.note : detail + "\n" + parts.note;
        if (!detail.empty()) {
            // The detail box starts below the title: at title size 10 the baseline sits 12 under
            // the caption's top and the box begins 17 under it. That space is kept even when no
            // title is drawn.
            canvas.drawFitted(detail, Face::regular, sizes.detail, 6.5, secondary,
                              {caption.minX(), caption.minY(), caption.width, caption.height - sizes.title - 7});
        }
    }
}

}  // namespace lumograph::ReportRenderer
