/*
 * Turns a DateTime into text through ICU formatters cached per thread. formatInZone() fills in an
 * empty zone or locale, gets the formatter for that pattern, locale and zone from formatFor(), and
 * formats with it; formatInUTC() takes the same path with a fixed zone. The cache owns the
 * formatters, so the pointers passed around here are only borrowed.
 */
#include "icu/date_formats.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace lumograph::dates {
namespace {

// Must name the same patterns that makeFormat() builds with fixedFormat(): for these the caller's
// locale is neither looked up nor made part of the cache key.
bool isFixedPattern(DatePattern pattern) {
    return pattern == DatePattern::isoDate || pattern == DatePattern::clock24 || pattern == DatePattern::exifDateTime;
}

std::unique_ptr<icu::DateFormat> fixedFormat(const char* pattern, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern, -1, US_INV),
                                                          icu::Locale(locale), status);
    if (U_FAILURE(status)) return nullptr;
    return format;
}

// The skeleton says which fields are wanted, not their order or separators; the generator picks
// those for the locale, so "MMddyyyy" puts the day first in German.
std::unique_ptr<icu::DateFormat> templateFormat(const char* skeleton, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return nullptr;
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton, -1, US_INV), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    return format;
}

std::unique_ptr<icu::DateFormat> makeFormat(DatePattern pattern, const std::string& localeID,
                                            const std::string& zoneID) {
    std::unique_ptr<icu::DateFormat> format;
    const icu::Locale locale(localeID.c_str());
    switch (pattern) {
        case DatePattern::mediumDate:
            format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
            break;
        case DatePattern::longDate:
            format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, locale));
            break;
        case DatePattern::numericDate: format = templateFormat("MMddyyyy", locale); break;
        case DatePattern::clock12: format = templateFormat("hmma", locale); break;
        case DatePattern::isoDate: format = fixedFormat("yyyy-MM-dd", "en_US_POSIX"); break;
        case DatePattern::clock24: format = fixedFormat("HH:mm", "en_GB"); break;
        case DatePattern::exifDateTime: format = fixedFormat("yyyy:MM:dd HH:mm:ss", "en_US_POSIX"); break;
    }
    // The formatter takes ownership of the zone. ICU gives a GMT zone for an id it does not know,
    // so a bad id does not make this fail.
    if (format) format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID)));
    return format;
}

struct CachedFormat {
    DatePattern pattern;
    std::string locale;
    std::string zone;
    std::unique_ptr<icu::DateFormat> format;  // null when ICU could not make one
};

// This thread's formatters. A handful of entries in practice; the list starts over if
// callers pass ever new locales.
icu::DateFormat* formatFor(DatePattern pattern, std::string_view locale, std::string_view zone) {
    thread_local std::vector<CachedFormat> cache;
    // Requests for isoDate in "de_DE" and in "fr_FR" thus share one entry per zone.
    if (isFixedPattern(pattern)) locale = {};
    for (const CachedFormat& entry : cache) {
        // A null format is a hit too, so a formatter that could not be made is not tried again
        // while its entry lasts.
        if (entry.pattern == pattern && entry.locale == locale && entry.zone == zone) return entry.format.get();
    }
    constexpr std::size_t maximumEntries = 48;
    // Clearing destroys the formatters, so a returned pointer is good only until this thread's
    // next call.
    if (cache.size() >= maximumEntries) cache.clear();
    std::string localeID(locale);
    std::string zoneID(zone);
    std::unique_ptr<icu::DateFormat> format = makeFormat(pattern, localeID, zoneID);
    cache.push_back({pattern, std::move(localeID), std::move(zoneID), std::move(format)});
    return cache.back().format.get();
}

// Asked anew for each empty zone, so the cache key follows a change of ICU's default zone.
std::string systemZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string utf8;
    id.toUTF8String(utf8);
    return utf8;
}

}  // namespace

std::string formatInUTC(DateTime date, DatePattern pattern, std::string_view locale) {
    return formatInZone(date, pattern, locale, "UTC");
}

std::string formatInZone(DateTime date, DatePattern pattern, std::string_view locale, std::string_view timeZone) {
    if (!std::isfinite(date.seconds)) return {};
    // Declared out here because timeZone becomes a view into it and is still read by formatFor();
    // userID serves locale the same way.
    std::string zoneID;
    if (timeZone.empty()) {
        zoneID = systemZone();
        timeZone = zoneID;
    }
    std::string userID;
    if (locale.empty() && !isFixedPattern(pattern)) {
        userID = userLocale();
        locale = userID;
    }
    icu::DateFormat* format = formatFor(pattern, locale, timeZone);
    if (format == nullptr) return {};
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, so 1.5 seconds is passed as 1500.
    format->format(date.unixSeconds() * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string userLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string_view setting(value);
        setting = setting.substr(0, setting.find_first_of(".@"));
        // The character set is already cut off, so "C.UTF-8" arrives here as "C" and ends the
        // search as well.
        if (setting.empty() || setting == "C" || setting == "POSIX") return "en_US_POSIX";
        icu::Locale locale = icu::Locale::createCanonical(std::string(setting).c_str());
        // An unusable id goes straight to ICU's default; the variables after it are not tried.
        if (locale.isBogus()) break;
        return locale.getName();
    }
    return icu::Locale::getDefault().getName();
}

}  // namespace lumograph::dates
