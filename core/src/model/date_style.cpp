/*
 * Maps each date style to its raw name and to a sample, the same day written in each format. A
 * value outside the enumerators falls through to the medium strings.
 */
#include "lumograph/model/date_style.h"

namespace lumograph {

std::string_view rawValue(DateStyle value) {
    switch (value) {
        case DateStyle::medium: return "medium";
        case DateStyle::numeric: return "numeric";
        case DateStyle::iso: return "iso";
    }
    return "medium";
}

std::string_view example(DateStyle value) {
    switch (value) {
        case DateStyle::medium: return "Oct 14, 2026";
        case DateStyle::numeric: return "10/14/2026";
        case DateStyle::iso: return "2026-10-14";
    }
    return "Oct 14, 2026";
}

}  // namespace lumograph
