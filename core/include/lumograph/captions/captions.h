#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lumograph/base/date_time.h"
#include "lumograph/captions/caption_style.h"
#include "lumograph/model/date_style.h"
#include "lumograph/model/report_photo.h"

// The one-line date-and-place text under each photo (its stamp), made from the caption
// template by putting in the photo's values for the tokens in braces and tidying away
// what empty tokens leave behind; and the date and time texts it uses.
//
// Dates and times are always formatted in UTC: capture times are the camera's wall-clock
// readings stored as UTC. Locales are ICU locale ids ("en_US", "de_DE"); an empty id means
// the user's locale from the environment (LC_ALL, LC_TIME, LANG).
//
// Threading: pure functions, safe from any thread at once. Each thread keeps its own
// ICU formatters per locale, made on first use.
namespace lumograph::Captions {

// The photo's own line (stampOverride) when it has one, even an empty one, unchanged;
// else the style's template rendered with the photo's tokens. `number` is the photo's
// number in the laid-out report (none for no number); `section` its section's name.
std::string stamp(const ReportPhoto& photo, std::optional<std::int64_t> number, std::string_view section,
                  const CaptionStyle& style);

// The values of the nine tokens, keyed by their lower-case names without braces: date,
// time, location, coordinates, address, section, number, file, camera. Unknown values
// are empty texts.
std::map<std::string, std::string> tokens(const ReportPhoto& photo, std::optional<std::int64_t> number,
                                          std::string_view section, const CaptionStyle& style);

// The template with each {token} whose lower-cased name is in `tokens` replaced by its
// value (values are not scanned again), other braces left as written; then tidied.
std::string render(std::string_view templateText, const std::map<std::string, std::string>& tokens);

// Removes what empty tokens leave: empty brackets, separators ("·", "|", ",", "-", "–",
// "—", "/", ";", ":") at the start, at the end or doubled, trailing ",", ";" and ":", runs
// of spaces, a space before a comma, and spaces and tabs at both ends.
std::string tidy(std::string_view text);

// The date in the given style: the locale's medium style, the locale's numeric form
// (two-digit month and day, four-digit year), or yyyy-MM-dd whatever the locale.
std::string formatDate(DateTime date, DateStyle style, std::string_view locale);

// The time: "HH:mm" whatever the locale when `clock24`, else the locale's hour without
// leading zero, minutes and day period ("2:05 PM"), with ordinary spaces only.
std::string formatTime(DateTime date, bool clock24, std::string_view locale);

}  // namespace lumograph::Captions
