/*
 * Builds one root-locale iterator per thread and keeps ownership of it; a failed build is
 * remembered as null and not tried again on that thread.
 */
#include "icu/character_breaks.h"

#include <memory>

namespace lumograph::text {

icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

}  // namespace lumograph::text
