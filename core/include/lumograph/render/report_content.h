#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lumograph/base/uuid.h"
#include "lumograph/captions/caption_style.h"
#include "lumograph/layout/report_layout.h"
#include "lumograph/model/company_profile.h"
#include "lumograph/model/report.h"
#include "lumograph/render/page_image.h"

namespace lumograph {

// The picture to draw for a photo; none draws the placeholder. Called synchronously on
// the drawing thread, once for every photo rectangle drawn.
using ImageProvider = std::function<std::optional<PageImage>(const Uuid& photoID)>;

// Everything page drawing needs, gathered in one value. Read only while drawing. The
// report and its layout are held shared and never changed, so that a copy of the content
// (one for each drawing thread, one for each revision of a large report) costs nothing
// of their size.
struct ReportContent {
    std::shared_ptr<const Report> report;
    CompanyProfile company;
    std::shared_ptr<const ReportLayout> layout;
    CaptionStyle style;
    ImageProvider image;
    std::optional<PageImage> logo;
    // The IANA time zone in which the report date is printed; empty for the system's.
    std::string timeZone;

    // Without a layout, the report is laid out; without a style, the style comes from the
    // report's settings and the user's locale.
    static ReportContent make(Report report, CompanyProfile company, std::optional<ReportLayout> layout,
                              std::optional<CaptionStyle> style, std::optional<PageImage> logo, std::string timeZone,
                              ImageProvider image);
    // The same from a report and its layout already shared (neither may be null).
    static ReportContent make(std::shared_ptr<const Report> report, CompanyProfile company,
                              std::shared_ptr<const ReportLayout> layout, std::optional<CaptionStyle> style,
                              std::optional<PageImage> logo, std::string timeZone, ImageProvider image);
};

}  // namespace lumograph
