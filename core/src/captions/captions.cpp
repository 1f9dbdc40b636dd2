#include "lumograph/captions/captions.h"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "icu/date_formats.h"
#include "lumograph/text/file_names.h"
#include "lumograph/text/text_rules.h"

namespace lumograph::Captions {
namespace {

// Words that separate values in a template. U+0387 and U+037E are canonically the same
// characters as "·" and ";", and so count as them.
constexpr std::array<std::string_view, 11> separatorWords{
    "\u00B7", "|", ",", "-", "\u2013", "\u2014", "/", ";", ":", "\u0387", "\u037E",
};

bool isSeparator(std::string_view word) {
    for (std::string_view separator : separatorWords) {
        if (word == separator) return true;
    }
    return false;
}

// The length of the trailing ",", ";" or ":" (or U+037E) of `text`; 0 for none.
std::size_t trailingPunctuationLength(std::string_view text) {
    if (text.ends_with(",") || text.ends_with(";") || text.ends_with(":")) return 1;
    if (text.ends_with("\u037E")) return 2;
    return 0;
}

// `text` with every occurrence of `pattern` replaced, left to right in one pass.
std::string replacedAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t found = text.find(pattern); found != std::string_view::npos; found = text.find(pattern, from)) {
        result.append(text.substr(from, found - from)).append(replacement);
        from = found + pattern.size();
    }
    result.append(text.substr(from));
    return result;
}

// Token names are lower-cased by Unicode rules; ASCII names, the usual ones, need no ICU.
std::string lowercasedName(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) {
        if (static_cast<unsigned char>(c) >= 0x80) return text::lowercased(name);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

}  // namespace

std::string stamp(const ReportPhoto& photo, std::optional<std::int64_t> number, std::string_view section,
                  const CaptionStyle& style) {
    if (photo.stampOverride) return *photo.stampOverride;
    return render(style.templateText, tokens(photo, number, section, style));
}

std::map<std::string, std::string> tokens(const ReportPhoto& photo, std::optional<std::int64_t> number,
                                          std::string_view section, const CaptionStyle& style) {
    const PhotoMeta& meta = photo.meta;
    std::string coordinates = meta.gps ? meta.gps->displayString() : std::string();
    // A stored address is not used while the report's address setting is off.
    std::string address = style.useAddresses && photo.address ? *photo.address : std::string();
    std::string location = address.empty() ? coordinates : address;
    return {
        {"date", meta.captured ? formatDate(*meta.captured, style.dateStyle, style.locale) : std::string()},
        {"time", meta.captured ? formatTime(*meta.captured, style.clock24, style.locale) : std::string()},
        {"location", std::move(location)},
        {"coordinates", std::move(coordinates)},
        {"address", std::move(address)},
        {"section", std::string(section)},
        {"number", number ? fmt::format("{}", *number) : std::string()},
        {"file", std::string(text::removingLastExtension(photo.originalName))},
        {"camera", meta.camera.value_or(std::string())},
    };
}

std::string render(std::string_view templateText, const std::map<std::string, std::string>& tokens) {
    std::string out;
    out.reserve(templateText.size() + 32);
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = templateText.find('{', from);
        if (open == std::string_view::npos) {
            out.append(templateText.substr(from));
            break;
        }
        out.append(templateText.substr(from, open - from));
        // The first "}" closes the token, so "{a{b}" is the one token "a{b".
        const std::size_t close = templateText.find('}', open + 1);
        if (close == std::string_view::npos) {
            out.append(templateText.substr(open));
            break;
        }
        const std::string name = lowercasedName(templateText.substr(open + 1, close - open - 1));
        if (auto value = tokens.find(name); value != tokens.end()) {
            out.append(value->second);
        } else {
            out.append(templateText.substr(open, close - open + 1));
        }
        from = close + 1;
    }
    return tidy(out);
}

std::string tidy(std::string_view input) {
    // Brackets left empty by empty tokens.
    std::string text(input);
    for (std::string_view empty : {"()", "[]", "( )", "[ ]"}) {
        if (text.find(empty) != std::string::npos) text = replacedAll(text, empty, "");
    }

    // Words split at spaces only; a separator is dropped at the start and after another.
    std::vector<std::string_view> kept;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (word.empty()) continue;
        if (isSeparator(word) && (kept.empty() || isSeparator(kept.back()))) continue;
        kept.push_back(word);
    }
    while (!kept.empty() && isSeparator(kept.back())) kept.pop_back();

    std::string joined;
    joined.reserve(text.size());
    for (std::string_view word : kept) {
        if (!joined.empty()) joined += ' ';
        joined.append(word);
    }
    std::string_view view = joined;
    while (std::size_t length = trailingPunctuationLength(view)) view.remove_suffix(length);
    const std::string commas = replacedAll(view, " ,", ",");
    return std::string(text::trimmedSpacesAndTabs(commas));
}

std::string formatDate(DateTime date, DateStyle style, std::string_view locale) {
    dates::DatePattern pattern = dates::DatePattern::mediumDate;
    switch (style) {
        case DateStyle::medium: pattern = dates::DatePattern::mediumDate; break;
        case DateStyle::numeric: pattern = dates::DatePattern::numericDate; break;
        case DateStyle::iso: pattern = dates::DatePattern::isoDate; break;
    }
    return dates::formatInUTC(date, pattern, locale);
}

std::string formatTime(DateTime date, bool clock24, std::string_view locale) {
    const std::string time =
        dates::formatInUTC(date, clock24 ? dates::DatePattern::clock24 : dates::DatePattern::clock12, locale);
    // ICU puts a narrow no-break space before the day period ("2:05\u202FPM").
    return replacedAll(time, "\u202F", " ");
}

}  // namespace lumograph::Captions
