// The cover: accent band, logo and company block, title, cover photo and details.
#include <fmt/format.h>


#include "lumograph/layout/cover_layout.h"
#include "lumograph/layout/paginator.h"
#include "lumograph/text/text_rules.h"
#include "render/page_drawing.h"

namespace lumograph::ReportRenderer {
namespace {

using cairo::Face;

// "1 photo", "5 photos", "12 photos in 3 sections"; empty for none. Read from the layout,
// so that a content holding only the cover's photo draws the cover whole.
std::string photoCountText(const ReportLayout& layout) {
    const std::int64_t count = layout.photoCount;
    if (count == 0) return {};
    std::string text = fmt::format("{} photo{}", count, count == 1 ? "" : "s");
    // A single section is not worth naming, so the section count appears from two up.
    if (layout.photoSections >= 2) text += fmt::format(" in {} sections", layout.photoSections);
    return text;
}

}  // namespace

// Vertical positions grow upwards, so each text block starts near its top edge and subtracts to
// move down. The content's report and layout must both be set, as they are dereferenced at once.
void drawCover(const ReportContent& content, cairo::Canvas& canvas) {
    const Report& report = *content.report;
    const ReportSettings& settings = report.settings;
    // Gives the chosen cover photo if the report holds it, else the first photo in section order,
    // or nothing when the cover shows no photo.
    std::optional<Uuid> coverID = report.coverPhotoID();
    const ReportPhoto* coverPhoto = coverID ? report.photo(*coverID) : nullptr;
    const CoverLayout c = CoverLayout::make(content.logo.has_value(), coverID.has_value(), content.layout->frame.size);

    canvas.fillRect({0, c.page.maxY() - 10, c.page.width, 10}, accent);

    if (content.logo && c.logo) {
        // The lower bound of 1 keeps an image of zero height from causing a division by zero.
        const double aspect = content.logo->width() / std::max(1.0, static_cast<double>(content.logo->height()));
        Rect fitted = Paginator::aspectFit(aspect, *c.logo);
        // Takes the left edge from the logo box and the rest from the fitted rectangle, which sets
        // the logo flush left.
        canvas.drawImage(*content.logo, {c.logo->minX(), fitted.minY(), fitted.width, fitted.height}, 0);
    }

    double y = c.company.maxY() - 14;
    std::string_view name = text::trimmedSpacesAndTabs(content.company.name);
    if (!name.empty()) {
        canvas.drawLine(name, Face::bold, 13, ink, {c.company.maxX(), y}, c.company.width, Align::right);
        // Moves down only after a printed name; without one, the details start on the name's line.
        y -= 15;
    }
    int printed = 0;
    for (std::string_view line : text::lines(content.company.details)) {
        // Prints at most four lines. Blank ones are skipped without counting or taking up space,
        // so "A", blank, "B" print 12 apart.
        if (printed == 4) break;
        if (line.empty()) continue;
        canvas.drawLine(line, Face::regular, 9, secondary, {c.company.maxX(), y}, c.company.width, Align::right);
        y -= 12;
        ++printed;
    }

    // The conditional yields a temporary string in both cases, and binding it to a const reference
    // keeps it alive to the end of the function.
    const std::string& title = settings.title.empty() ? std::string("Photo Report") : settings.title;
    canvas.drawFitted(title, Face::bold, 30, 8, ink, c.title, /*fromBottom=*/true);

    if (coverPhoto != nullptr && c.photo) {
        Rect fitted = Paginator::aspectFit(coverPhoto->aspect(), *c.photo);
        drawFramedPhoto(coverPhoto->id, fitted, content, canvas);
    }

    canvas.strokeLine({c.details.minX(), c.details.maxY()}, {c.details.maxX(), c.details.maxY()}, rule, 0.75);

    // A copy, because the company name is appended to it. The comma goes in only when both are
    // present.
    std::string preparedBy = settings.preparedBy;
    if (!name.empty()) {
        if (!preparedBy.empty()) preparedBy += ", ";
        preparedBy += name;
    }
    const std::pair<std::string_view, std::string> rows[] = {
        {"PREPARED FOR", settings.client}, {"SITE", settings.siteAddress},     {"DATE", reportDateText(content)},
        {"PREPARED BY", preparedBy},       {"PHOTOS", photoCountText(*content.layout)},
    };
    // The position moves only after a printed row, so empty values leave no gap: with just a
    // client and a date, the rows stand 26 and 50 below the top of the block.
    double rowY = c.details.maxY() - 26;
    for (const auto& [label, value] : rows) {
        if (value.empty()) continue;
        canvas.drawLine(label, Face::medium, 8, secondary, {c.details.minX(), rowY + 1}, 110, Align::left);
        // Values start 120 in, which leaves 10 clear after the 110 given to the label.
        canvas.drawLine(value, Face::regular, 12, ink, {c.details.minX() + 120, rowY}, c.details.width - 120,
                        Align::left);
        rowY -= 24;
    }
}

}  // namespace lumograph::ReportRenderer
