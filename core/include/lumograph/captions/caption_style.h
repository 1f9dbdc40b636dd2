#pragma once

#include <string>

#include "lumograph/model/date_style.h"
#include "lumograph/model/report_settings.h"

namespace lumograph {

// What a photo's date-and-place line is made from: the report's caption template, how
// dates and times are written, whether looked-up addresses may be used, and the locale
// for month names and the order of date parts.
struct CaptionStyle {
    std::string templateText;  // the caption template (`template` is a C++ keyword)
    DateStyle dateStyle = DateStyle::medium;
    bool clock24 = false;
    bool useAddresses = false;
    // An ICU locale id such as "de_DE"; empty for the user's locale from the environment.
    std::string locale = "en_US";

    static CaptionStyle fromSettings(const ReportSettings& settings, std::string locale);

    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};

}  // namespace lumograph
