#include "lumograph/render/report_content.h"

#include "lumograph/layout/paginator.h"

namespace lumograph {

ReportContent ReportContent::make(Report report, CompanyProfile company, std::optional<ReportLayout> layout,
                                  std::optional<CaptionStyle> style, std::optional<PageImage> logo,
                                  std::string timeZone, ImageProvider image) {
    ReportContent content;
    content.layout = layout ? std::move(*layout) : Paginator::layout(report);
    content.style = style ? std::move(*style) : CaptionStyle::fromSettings(report.settings, "");
    content.report = std::move(report);
    content.company = std::move(company);
    content.image = std::move(image);
    content.logo = std::move(logo);
    content.timeZone = std::move(timeZone);
    return content;
}

}  // namespace lumograph
