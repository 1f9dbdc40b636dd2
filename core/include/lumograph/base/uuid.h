#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumograph {

// A 128-bit identifier. New ones are random (version 4) from the operating system's
// random source. The text form is the standard 36 characters, written upper-case;
// parsing accepts either case and nothing else (no braces, no missing dashes).
class Uuid {
public:
    // The nil UUID, all zero.
    constexpr Uuid() = default;
    explicit constexpr Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace lumograph

template <>
struct std::hash<lumograph::Uuid> {
    std::size_t operator()(const lumograph::Uuid& id) const noexcept;
};
