#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumograph {

// The preparer's company; lives in a file of its own and outlives any one report.
struct CompanyProfile {
    std::string name;
    std::string details;  // further lines, separated by line feeds
    std::optional<std::string> logoFile;  // a file name in the storage folder, not a path

    friend bool operator==(const CompanyProfile&, const CompanyProfile&) = default;
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::CompanyProfile> {
    std::size_t operator()(const lumograph::CompanyProfile& c) const noexcept;
};
