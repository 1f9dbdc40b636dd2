#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Release versions are one to four dotted whole numbers ("2", "1.10.3"), compared number
// by number, missing trailing numbers counting as zero ("1.2" equals "1.2.0").
namespace lumograph::updates::UpdateVersion {

inline constexpr int maxParts = 4;
inline constexpr int maxDigits = 9;

// The numbers of a version, or none when the text is not of that form (no signs, no
// spaces, no empty parts, at most nine digits a part).
std::optional<std::vector<std::uint32_t>> parse(const QString& text);

// <0, 0 or >0; none when either text is not a version.
std::optional<int> compare(const QString& a, const QString& b);

}  // namespace lumograph::updates::UpdateVersion
