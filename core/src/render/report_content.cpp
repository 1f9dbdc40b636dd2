/*
 * Gathers what the page drawing reads into one ReportContent, with report and layout held as
 * shared immutable objects. The overload taking plain values wraps them and hands over to the one
 * taking shared pointers, which fills in a missing style.
 */
#include "lumograph/render/report_content.h"

#include "lumograph/layout/paginator.h"

namespace lumograph {

ReportContent ReportContent::make(Report report, CompanyProfile company, std::optional<ReportLayout> layout,
                                  std::optional<CaptionStyle> style, std::optional<PageImage> logo,
                                  std::string timeZone, ImageProvider image) {
    // Paginates only when no layout came in, and must do so before the next line moves report
    // away.
    auto laidOut = std::make_shared<const ReportLayout>(layout ? std::move(*layout) : Paginator::layout(report));
    return make(std::make_shared<const Report>(std::move(report)), std::move(company), std::move(laidOut),
                std::move(style), std::move(logo), std::move(timeZone), std::move(image));
}

ReportContent ReportContent::make(std::shared_ptr<const Report> report, CompanyProfile company,
                                  std::shared_ptr<const ReportLayout> layout, std::optional<CaptionStyle> style,
                                  std::optional<PageImage> logo, std::string timeZone, ImageProvider image) {
    ReportContent content;
    // Reads the report's settings, so it has to come before the move below; report must not be
    // null when style is absent.
    content.style = style ? std::move(*style) : CaptionStyle::fromSettings(report->settings, "");
    content.report = std::move(report);
    content.layout = std::move(layout);
    content.company = std::move(company);
    content.image = std::move(image);
    content.logo = std::move(logo);
    content.timeZone = std::move(timeZone);
    return content;
}

}  // namespace lumograph
