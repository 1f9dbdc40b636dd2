/*
 * Answers questions about UTF-8 text with ICU's Unicode data. Case and composition go through a
 * UTF-16 copy and come back as new strings, while splitting, trimming and walking by character
 * hand out views into the caller's bytes, so that buffer must outlive the views. Counting is built
 * on the walk by character. Ill-formed UTF-8 is not an error: the converted strings and the
 * reported code points hold U+FFFD for it, and the Unicode trim stops at it.
 */
#include "lumograph/text/text_rules.h"

#include "icu/character_breaks.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace lumograph::text {
namespace {

// The text must not be empty: U8_NEXT reads the byte at the offset before it looks at the length.
char32_t firstCodePoint(std::string_view utf8) {
    std::int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(utf8.data()), offset, static_cast<std::int32_t>(utf8.size()), c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

}  // namespace

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    // The root locale keeps the result independent of the user's language; under Turkish rules "I"
    // would become a dotless i, and names that match on one machine would differ on another.
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string composed(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string out;
    if (U_SUCCESS(status) && nfc != nullptr) {
        icu::UnicodeString normalized = nfc->normalize(text, status);
        if (U_SUCCESS(status)) {
            normalized.toUTF8String(out);
            return out;
        }
    }
    // Reached when the normalizer is unavailable or fails: the text comes back uncomposed, though
    // with ill-formed bytes already replaced by the conversion.
    text.toUTF8String(out);
    return out;
}

// Only case is levelled: "É" equals "é", but a composed "é" differs from "e" with a combining
// accent unless both sides went through composed() first.
bool equalIgnoringCase(std::string_view a, std::string_view b) { return lowercased(a) == lowercased(b); }

// Separators end a line rather than belong to it, and the rest after the last one is added even
// when empty: "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
std::vector<std::string_view> lines(std::string_view utf8) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = 0;
        const char c = utf8[at];
        if (c == '\r') {
            // CR LF is taken as one separator; counted singly, the pair would add an empty line.
            length = at + 1 < utf8.size() && utf8[at + 1] == '\n' ? 2 : 1;
        } else if (c == '\n' || c == '\v' || c == '\f') {
            length = 1;
        } else if (utf8.substr(at, 2) == "\u0085") {
            length = 2;
        } else if (utf8.substr(at, 3) == "\u2028" || utf8.substr(at, 3) == "\u2029") {
            length = 3;
        }
        // Stepping by single bytes cannot find a separator inside another character, since the
        // first byte of each separator is never a continuation byte in UTF-8.
        if (length == 0) {
            ++at;
            continue;
        }
        result.push_back(utf8.substr(start, at - start));
        at += length;
        start = at;
    }
    result.push_back(utf8.substr(start));
    return result;
}

std::string_view trimmedSpacesAndTabs(std::string_view utf8) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!utf8.empty() && isBlank(utf8.front())) utf8.remove_prefix(1);
    while (!utf8.empty() && isBlank(utf8.back())) utf8.remove_suffix(1);
    return utf8;
}

std::string_view trimmedWhitespaceAndNewlines(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    std::int32_t start = 0;
    std::int32_t end = static_cast<std::int32_t>(utf8.size());
    while (start < end) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, end, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    // Going backwards, `start` is the lower bound, so a text of nothing but white space, already
    // used up by the first loop, skips this one and gives an empty view.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

void forEachCharacter(std::string_view utf8,
                      const std::function<void(std::string_view character, char32_t first)>& visit) {
    if (utf8.empty()) return;
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status);
    if (breaks != nullptr && U_SUCCESS(status)) {
        breaks->setText(ut, status);
    }
    if (breaks == nullptr || U_FAILURE(status)) {
        // Without break rules, fall back to one code point per character.
        utext_close(ut);
        std::int32_t offset = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
        const auto length = static_cast<std::int32_t>(utf8.size());
        while (offset < length) {
            std::int32_t start = offset;
            UChar32 c = 0;
            U8_NEXT(bytes, offset, length, c);
            visit(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)),
                  c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
        }
        return;
    }
    // With UTF-8 UText the break positions are byte offsets into `utf8`.
    std::int32_t start = breaks->first();
    // Each pair of neighbouring breaks bounds one character: "e" plus U+0301 takes bytes 0 to 3,
    // is visited once, and reports "e" as its first code point. Breaks rise strictly, so
    // firstCodePoint() is not given an empty view.
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string_view character = utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        visit(character, firstCodePoint(character));
    }
    // The iterator keeps its own shallow copy of the UText; it is given new text before
    // its next use.
    utext_close(ut);
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    forEachCharacter(utf8, [&](std::string_view, char32_t) { ++count; });
    return count;
}

// The Alphabetic property reaches beyond the letter categories: the Roman numeral U+2167 has it,
// and so counts both as a letter and as a number.
bool isLetter(char32_t codePoint) { return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ALPHABETIC); }

// A numeric type other than none covers more than decimal digits, such as the fraction U+00BD.
bool isNumber(char32_t codePoint) {
    return u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace lumograph::text
