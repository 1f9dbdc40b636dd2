#include "lumograph/text/file_name_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>

namespace lumograph::text {
namespace {

// The current locale; under the C locale ICU answers "en_US_POSIX", whose collation is the
// character codes' order (upper case before all lower case), so the root order serves.
icu::Locale collationLocale() {
    const icu::Locale& current = icu::Locale::getDefault();
    if (std::string_view(current.getVariant()) == "POSIX") return icu::Locale::getRoot();
    return current;
}

// The collator of the current locale, made once per thread: ICU collators must not be
// used from two threads at once. Secondary strength ignores case but not accents.
icu::Collator* threadCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(collationLocale(), status));
        if (U_FAILURE(status) || !made) {
            status = U_ZERO_ERROR;
            made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) made.reset();
        }
        if (made) {
            made->setStrength(icu::Collator::SECONDARY);
            made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }
        return made;
    }();
    return collator.get();
}

}  // namespace

int compareFileNames(std::string_view a, std::string_view b) {
    icu::Collator* collator = threadCollator();
    if (collator == nullptr) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace lumograph::text
