// The running header and footer of index and photo pages.
#include <fmt/format.h>

#include "lumograph/layout/paginator.h"
#include "lumograph/text/text_rules.h"
#include "render/page_drawing.h"

namespace lumograph::ReportRenderer {

using cairo::Face;

// Draws whichever of the two bands the layout frame has; a missing band is skipped whole. Text
// positions are measured up from the bottom edge of the band.
void drawHeaderFooter(const ReportPage& page, const ReportContent& content, cairo::Canvas& canvas) {
    const ReportSettings& settings = content.report->settings;

    if (const std::optional<Rect>& header = content.layout->frame.header) {
        const Rect& h = *header;
        double x = h.minX();
        if (content.logo) {
            const double aspect = content.logo->width() / std::max(1.0, static_cast<double>(content.logo->height()));
            Rect fitted = Paginator::aspectFit(aspect, {h.minX(), h.minY() + 8, 90, h.height - 10});
            canvas.drawImage(*content.logo, {h.minX(), fitted.minY(), fitted.width, fitted.height}, 0);
            // Moves the text past the logo by its fitted width and a gap of 8; without a logo the
            // text starts at the edge.
            x = h.minX() + fitted.width + 8;
        }
        // The left text gives up what the logo takes, so it still ends at 45% of the width. In a
        // header 500 wide with a logo of 60, that is 225 - 68 = 157. The right side gets 265,
        // leaving 10 between them.
        const double leftWidth = 0.45 * h.width - (x - h.minX());
        std::string_view company = text::trimmedSpacesAndTabs(content.company.name);
        // The two lines have fixed heights, so leaving out the company name does not move the line
        // below it.
        if (!company.empty()) canvas.drawLine(company, Face::bold, 9.5, ink, {x, h.minY() + 20}, leftWidth, Align::left);
        if (!settings.preparedBy.empty()) {
            canvas.drawLine(settings.preparedBy, Face::regular, 8, secondary, {x, h.minY() + 9}, leftWidth, Align::left);
        }

        const double rightWidth = 0.53 * h.width;
        const std::string& title = settings.title.empty() ? std::string("Photo Report") : settings.title;
        canvas.drawLine(title, Face::bold, 9.5, ink, {h.maxX(), h.minY() + 20}, rightWidth, Align::right);
        std::string siteAndDate = settings.siteAddress;
        const std::string date = reportDateText(content);
        // The dot separates the two only when both exist; a date alone is printed without it.
        if (!date.empty()) siteAndDate += siteAndDate.empty() ? date : " \u00B7 " + date;
        if (!siteAndDate.empty()) {
            canvas.drawLine(siteAndDate, Face::regular, 8, secondary, {h.maxX(), h.minY() + 9}, rightWidth, Align::right);
        }
        canvas.strokeLine({h.minX(), h.minY() + 1}, {h.maxX(), h.minY() + 1}, rule, 0.75);
    }

    if (const std::optional<Rect>& footer = content.layout->frame.footer) {
        const Rect& f = *footer;
        canvas.strokeLine({f.minX(), f.maxY() - 4}, {f.maxX(), f.maxY() - 4}, rule, 0.75);
        std::string left(text::trimmedWhitespaceAndNewlines(settings.footerText));
        // The client line stands in only when the footer text is blank after trimming; with
        // neither, the left side stays empty.
        if (left.empty() && !settings.client.empty()) left = "Prepared for " + settings.client;
        if (!left.empty()) canvas.drawLine(left, Face::regular, 8, secondary, {f.minX(), f.minY() + 4}, 0.7 * f.width, Align::left);
        // The total counts all the layout's pages, whatever their kind.
        std::string count = fmt::format("Page {} of {}", page.number, content.layout->pages.size());
        canvas.drawLine(count, Face::regular, 8, secondary, {f.maxX(), f.minY() + 4}, 0.28 * f.width, Align::right);
    }
}

}  // namespace lumograph::ReportRenderer
