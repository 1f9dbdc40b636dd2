/*
 * Gathers the caption-related report settings and a locale into one CaptionStyle, so that caption
 * code needs nothing else from the settings.
 */
#include "lumograph/captions/caption_style.h"

#include <utility>

namespace lumograph {

CaptionStyle CaptionStyle::fromSettings(const ReportSettings& settings, std::string locale) {
    CaptionStyle style;
    style.templateText = settings.captionTemplate;
    style.dateStyle = settings.dateStyle;
    style.clock24 = settings.clock24;
    style.useAddresses = settings.lookUpAddresses;
    style.locale = std::move(locale);
    return style;
}

}  // namespace lumograph
