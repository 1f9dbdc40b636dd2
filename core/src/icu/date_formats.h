#pragma once

#include <string>
#include <string_view>

#include "lumograph/base/date_time.h"

// Date and time text through ICU. Capture times are wall-clock readings stored as UTC, so
// they are formatted in UTC to give the camera's reading back; the report's own date is
// formatted in the user's time zone.
//
// ICU formatters are costly to build and not safe to share between threads: each thread
// keeps its own, one per pattern and locale, made on first use.
namespace lumograph::dates {

enum class DatePattern {
    mediumDate,    // the locale's medium date style ("Mar 15, 2024")
    longDate,      // the locale's long date style ("March 15, 2024")
    numericDate,   // the locale's form of the template "MMddyyyy" ("03/15/2024")
    isoDate,       // "yyyy-MM-dd" in en_US_POSIX, whatever the locale
    clock12,       // the locale's form of the template "hmma" ("2:05 PM")
    clock24,       // "HH:mm" in en_GB, whatever the locale
    exifDateTime,  // "yyyy:MM:dd HH:mm:ss" in en_US_POSIX, whatever the locale
};

// `date` in the pattern for the ICU locale id `locale` (the user's locale when empty).
// Empty when the date is not a finite number or no formatter can be made.
std::string formatInUTC(DateTime date, DatePattern pattern, std::string_view locale);

// The same in the time zone with the IANA id `timeZone` (the system's zone when empty).
std::string formatInZone(DateTime date, DatePattern pattern, std::string_view locale, std::string_view timeZone);

// The ICU locale id of the user's locale for dates: the first of LC_ALL, LC_TIME and LANG
// that is set and not empty, without its character set and modifier ("de_DE.UTF-8" ->
// "de_DE"); ICU's default locale when none is set; "en_US_POSIX" for "C" and "POSIX".
std::string userLocale();

}  // namespace lumograph::dates
