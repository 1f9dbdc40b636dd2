/*
 * Turns dotted version text into numbers and orders two versions by them, so "1.10" ranks above
 * "1.9", which comparing as text would reverse.
 */
#include "updates/framework/update_version.h"

#include <QStringList>

namespace lumograph::updates::UpdateVersion {

std::optional<std::vector<std::uint32_t>> parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (text.isEmpty() || parts.size() > maxParts) return std::nullopt;
    std::vector<std::uint32_t> numbers;
    for (const QString& part : parts) {
        // split() keeps empty parts, so "1..2" and "1." are refused here. Nine digits reach at
        // most 999999999, which fits 32 bits without overflow.
        if (part.isEmpty() || part.size() > maxDigits) return std::nullopt;
        std::uint32_t value = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
        }
        numbers.push_back(value);
    }
    return numbers;
}

std::optional<int> compare(const QString& a, const QString& b) {
    auto left = parse(a);
    auto right = parse(b);
    if (!left || !right) return std::nullopt;
    // Padding makes both lists four long for the loop: "1.2" becomes 1, 2, 0, 0.
    left->resize(maxParts, 0);
    right->resize(maxParts, 0);
    for (int i = 0; i < maxParts; ++i) {
        if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace lumograph::updates::UpdateVersion
