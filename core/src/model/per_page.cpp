/*
 * Makes a label by putting the rawValue() before "per page".
 */
#include "lumograph/model/per_page.h"

#include <fmt/format.h>

namespace lumograph {

std::string label(PerPage value) { return fmt::format("{} per page", rawValue(value)); }

}  // namespace lumograph
