#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lumograph/base/date_time.h"
#include "lumograph/base/uuid.h"
#include "lumograph/model/date_style.h"
#include "lumograph/model/image_quality.h"
#include "lumograph/model/paper.h"
#include "lumograph/model/per_page.h"

namespace lumograph {

// The caption template a report starts with: date, time and place, joined by a middle dot.
inline constexpr const char* defaultCaptionTemplate = "{date} {time} \u00B7 {location}";

// The 23 settings of one report, each with its default.
struct ReportSettings {
    std::string title = "Photo Report";
    std::string client;
    std::string siteAddress;
    DateTime reportDate = DateTime::now();
    std::string preparedBy;
    PerPage perPage = PerPage::four;
    Paper paper = Paper::letter;
    bool landscape = false;
    bool includeCover = true;
    bool coverShowsPhoto = true;
    std::optional<Uuid> coverPhoto;  // none: the first photo in report order
    bool includeIndex = true;
    bool sectionBreaks = true;
    bool showHeader = true;
    bool showFooter = true;
    std::string footerText;  // empty: the footer makes a text from the client
    bool numberPhotos = true;
    bool showNotes = true;
    std::string captionTemplate = defaultCaptionTemplate;
    bool lookUpAddresses = false;
    DateStyle dateStyle = DateStyle::medium;
    bool clock24 = false;
    ImageQuality quality = ImageQuality::standard;

    friend bool operator==(const ReportSettings&, const ReportSettings&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::ReportSettings> {
    std::size_t operator()(const lumograph::ReportSettings& s) const noexcept;
};
