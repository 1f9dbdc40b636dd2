#pragma once

#include <unicode/brkiter.h>

namespace lumograph::text {

// This thread's character (grapheme cluster) break iterator, made on first use: they are
// costly to build. Null when ICU's break rules are missing. Give it new text before each
// use; it keeps only a shallow copy of the last text.
icu::BreakIterator* characterBreaks();

}  // namespace lumograph::text
