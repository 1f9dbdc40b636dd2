#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "lumograph/base/uuid.h"

namespace lumograph {

// What one page slot holds, one number counts and one index row lists: a single photo,
// or a before/after pair standing at its before photo's place.
struct ReportItem {
    Uuid first;                  // the single photo, or the pair's before photo
    std::optional<Uuid> second;  // the pair's after photo

    static ReportItem single(const Uuid& photo) { return {photo, std::nullopt}; }
    static ReportItem pair(const Uuid& before, const Uuid& after) { return {before, after}; }

    // The item's key: the single photo's id, or the pair's before id.
    const Uuid& id() const { return first; }
    bool isPair() const { return second.has_value(); }
    // One id, or before then after.
    std::vector<Uuid> photoIDs() const;

    friend bool operator==(const ReportItem&, const ReportItem&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::ReportItem> {
    std::size_t operator()(const lumograph::ReportItem& i) const noexcept;
};
