/*
 * Upper-cases UTF-8 text and tests prefixes regardless of case, using ICU's root locale so that
 * the user's language does not change the result. The prefix test folds both texts to lower-cased
 * NFC, compares bytes, then checks that the match ends between two characters of the folded text.
 */
#include "icu/case_compare.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "lumograph/text/text_rules.h"

namespace lumograph::unicode {
namespace {

icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Lower-cased and composed (NFC), so canonically equivalent texts become equal bytes.
std::string foldedForPrefix(std::string_view utf8) {
    icu::UnicodeString text = fromUtf8(utf8);
    // Lower-casing comes before composing because it can itself yield a base letter and a separate
    // mark, as "İ" does.
    text.toLower(icu::Locale::getRoot());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && nfc != nullptr) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) return toUtf8(composed);
    }
    // Without a normalizer the text is only lower-cased: case is still ignored, but composed and
    // decomposed forms then differ.
    return toUtf8(text);
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::string uppercased(std::string_view utf8) {
    icu::UnicodeString text = fromUtf8(utf8);
    text.toUpper(icu::Locale::getRoot());
    return toUtf8(text);
}

bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.empty()) return true;
    const std::string foldedText = foldedForPrefix(text);
    const std::string foldedPrefix = foldedForPrefix(prefix);
    if (!std::string_view(foldedText).starts_with(foldedPrefix)) return false;
    if (foldedText.size() == foldedPrefix.size()) return true;
    // The prefix must end where a character of the text ends. In ASCII every byte is a
    // character except CR LF, which is one.
    if (isAscii(foldedText)) return !(foldedPrefix.back() == '\r' && foldedText[foldedPrefix.size()] == '\n');
    bool endsOnBoundary = false;
    std::size_t offset = 0;
    // An "x" followed by U+0301 is one character of 3 bytes. The prefix "x" matches its first
    // byte, but the first boundary is at 3, not 1, so the answer is false.
    text::forEachCharacter(foldedText, [&](std::string_view character, char32_t) {
        offset += character.size();
        if (offset == foldedPrefix.size()) endsOnBoundary = true;
    });
    return endsOnBoundary;
}

}  // namespace lumograph::unicode
