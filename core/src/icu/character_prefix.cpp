#include "lumograph/text/character_prefix.h"

#include "icu/character_breaks.h"

#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace lumograph::text {
namespace {

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Walks the character boundaries after the start, in order, until `keepGoing` says stop
// or the text ends, and returns the last boundary it accepted (0 for none). Without ICU's
// break rules every code point counts as a character.
template <class Accept>
std::size_t lastAcceptedBoundary(std::string_view utf8, Accept keepGoing) {
    std::size_t accepted = 0;
    std::size_t characters = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status));
    icu::BreakIterator* breaks = characterBreaks();
    if (breaks != nullptr && U_SUCCESS(status)) breaks->setText(text.get(), status);
    if (breaks == nullptr || U_FAILURE(status)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
        std::size_t offset = 0;
        while (offset < utf8.size()) {
            U8_FWD_1(bytes, offset, utf8.size());
            if (!keepGoing(offset, ++characters)) break;
            accepted = offset;
        }
        return accepted;
    }
    // With a UTF-8 UText, boundaries are byte offsets into `utf8`.
    breaks->first();
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
        if (!keepGoing(static_cast<std::size_t>(end), ++characters)) break;
        accepted = static_cast<std::size_t>(end);
    }
    // The iterator holds a shallow clone of the UText; it gets new text before its next use.
    return accepted;
}

}  // namespace

std::string_view firstCharacters(std::string_view utf8, std::size_t count) {
    if (count == 0) return utf8.substr(0, 0);
    return utf8.substr(0, lastAcceptedBoundary(utf8, [count](std::size_t, std::size_t characters) {
                           return characters <= count;
                       }));
}

std::string_view prefixWithinBytes(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    return utf8.substr(0, lastAcceptedBoundary(utf8, [maxBytes](std::size_t end, std::size_t) {
                           return end <= maxBytes;
                       }));
}

}  // namespace lumograph::text
