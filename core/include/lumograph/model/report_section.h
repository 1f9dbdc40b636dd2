/*
 * Ties a section's name to the id by which photos refer to it, so renaming a section leaves its
 * photos in place.
 */
#pragma once

#include <functional>
#include <string>

#include "lumograph/base/uuid.h"

namespace lumograph {

struct ReportSection {
    Uuid id;
    std::string name;  // may be empty

    friend bool operator==(const ReportSection&, const ReportSection&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::ReportSection> {
    std::size_t operator()(const lumograph::ReportSection& s) const noexcept;
};
