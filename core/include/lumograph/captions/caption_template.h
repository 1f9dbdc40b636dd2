#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumograph/model/report_settings.h"

// The fixed texts of caption templates: the default template, the tokens a template can
// hold and the named preset templates, in the order menus offer them. The lists are made
// once, on first use from any thread, and never change.
namespace lumograph::CaptionTemplate {

using TextPairs = std::vector<std::pair<std::string, std::string>>;

// "{date} {time} · {location}".
inline constexpr std::string_view defaultTemplate = defaultCaptionTemplate;

// The nine tokens, each with its help text: ("{date}", "Date taken"), ...
const TextPairs& tokens();

// The six presets, each a name and its template: ("Date and time", "{date} {time}"), ...
const TextPairs& presets();

}  // namespace lumograph::CaptionTemplate
