#pragma once

#include <string_view>

// The order in which a file manager lists names: by the current locale's collation,
// ignoring letter case, with runs of digits compared by their value ("IMG_2" before
// "IMG_10"). UTF-8 in. Safe from any thread (each thread keeps its own collator).
namespace lumograph::text {

// Below 0 when `a` comes first, 0 when the two are equal in this order, above 0 otherwise.
int compareFileNames(std::string_view a, std::string_view b);

// Whether `a` comes before `b` (a strict weak order for sorting).
inline bool fileNameBefore(std::string_view a, std::string_view b) { return compareFileNames(a, b) < 0; }

}  // namespace lumograph::text
