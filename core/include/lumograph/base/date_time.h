#pragma once

#include <compare>
#include <functional>

namespace lumograph {

// A moment, as seconds since 2001-01-01 00:00:00 UTC with fraction: the form the report
// files store. Comparison is numeric (0 equals -0; NaN equals nothing).
struct DateTime {
    double seconds = 0;

    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double unixOffset = 978307200.0;

    static DateTime now();
    static constexpr DateTime fromUnix(double unixSeconds) { return {unixSeconds - unixOffset}; }
    constexpr double unixSeconds() const { return seconds + unixOffset; }

    friend constexpr bool operator==(const DateTime& a, const DateTime& b) { return a.seconds == b.seconds; }
    friend constexpr auto operator<=>(const DateTime& a, const DateTime& b) { return a.seconds <=> b.seconds; }
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::DateTime> {
    std::size_t operator()(const lumograph::DateTime& d) const noexcept {
        return d.seconds == 0.0 ? 0 : std::hash<double>{}(d.seconds);
    }
};
