#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumograph/layout/slot.h"

namespace lumograph {

// A half-open range of positions into ReportLayout::index.
struct IndexRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

// One page of the layout.
struct ReportPage {
    enum class Kind { index, cover, photos };

    std::int64_t number = 0;  // 1-based: its position in the page list plus one
    Kind kind = Kind::photos;
    IndexRange indexRange;    // the rows an index page lists; empty on other pages
    std::vector<Slot> slots;  // the filled cells of a photo page, in grid order
    // The section name above the photos; only on photo pages, only with section breaks.
    std::optional<std::string> heading;
    // A photo page that carries on a section begun on an earlier page.
    bool continued = false;

    friend bool operator==(const ReportPage&, const ReportPage&) = default;
};

}  // namespace lumograph
