#include "image/area_shrink.h"

#include <algorithm>

namespace lumograph {
namespace {

// Adds one source row, shrunk across, to `row`: each pixel's bands weighted by its overlap
// with the output column it starts in, the rest of it added to the next.
template <int bands, typename Split>
void addAcross(const std::uint8_t* from, const std::vector<Split>& columns, std::uint32_t unit,
               std::uint64_t* row) {
    for (const Split& split : columns) {
        std::uint64_t* to = row + static_cast<std::ptrdiff_t>(split.first) * bands;
        for (int k = 0; k < bands; ++k) to[k] += std::uint64_t{from[k]} * split.weight;
        if (split.weight != unit) {
            for (int k = 0; k < bands; ++k) to[bands + k] += std::uint64_t{from[k]} * (unit - split.weight);
        }
        from += bands;
    }
}

}  // namespace

AreaShrink::AreaShrink(PixelSize source, PixelSize target, int bands)
    : source_{std::max<std::int64_t>(source.width, 1), std::max<std::int64_t>(source.height, 1)},
      target_{std::clamp<std::int64_t>(target.width, 1, source_.width),
              std::clamp<std::int64_t>(target.height, 1, source_.height)},
      bands_(std::clamp(bands, 1, 4)),
      columns_(splits(static_cast<int>(source_.width), static_cast<int>(target_.width))),
      rows_(splits(static_cast<int>(source_.height), static_cast<int>(target_.height))),
      row_(static_cast<std::size_t>(target_.width * bands_)),
      sums_(static_cast<std::size_t>(target_.width * target_.height * bands_)) {}

PixelSize AreaShrink::targetSize(PixelSize source, int maxPixel) {
    const std::int64_t longSide = std::max(source.width, source.height);
    const std::int64_t limit = std::max(maxPixel, 1);
    if (longSide <= limit) return source;
    auto scaled = [&](std::int64_t side) {
        return std::max<std::int64_t>(1, (side * limit * 2 + longSide) / (longSide * 2));
    };
    return {scaled(source.width), scaled(source.height)};
}

// Source pixel p spans [p * target, (p + 1) * target) and output pixel q spans
// [q * source, (q + 1) * source) on a common scale: a source pixel is never longer than
// an output pixel, so it overlaps at most two.
std::vector<AreaShrink::Split> AreaShrink::splits(int source, int target) {
    std::vector<Split> result(static_cast<std::size_t>(source));
    const std::int64_t s = source;
    const std::int64_t t = target;
    for (std::int64_t p = 0; p < s; ++p) {
        const std::int64_t start = p * t;
        const std::int64_t first = start / s;
        const std::int64_t end = std::min((p + 1) * t, (first + 1) * s);
        result[static_cast<std::size_t>(p)] = {static_cast<int>(first), static_cast<std::uint32_t>(end - start)};
    }
    return result;
}

void AreaShrink::addRows(const std::uint8_t* rows, std::ptrdiff_t stride, int count) {
    const auto unitAcross = static_cast<std::uint32_t>(target_.width);
    const auto unitDown = static_cast<std::uint32_t>(target_.height);
    const std::size_t rowLength = row_.size();
    for (int r = 0; r < count && nextRow_ < source_.height; ++r, ++nextRow_) {
        std::fill(row_.begin(), row_.end(), 0);
        const std::uint8_t* from = rows + r * stride;
        switch (bands_) {
            case 1: addAcross<1>(from, columns_, unitAcross, row_.data()); break;
            case 2: addAcross<2>(from, columns_, unitAcross, row_.data()); break;
            case 3: addAcross<3>(from, columns_, unitAcross, row_.data()); break;
            default: addAcross<4>(from, columns_, unitAcross, row_.data()); break;
        }
        const Split& split = rows_[static_cast<std::size_t>(nextRow_)];
        std::uint64_t* to = sums_.data() + static_cast<std::size_t>(split.first) * rowLength;
        for (std::size_t i = 0; i < rowLength; ++i) to[i] += row_[i] * split.weight;
        if (split.weight != unitDown) {
            to += rowLength;
            for (std::size_t i = 0; i < rowLength; ++i) to[i] += row_[i] * (unitDown - split.weight);
        }
    }
}

std::vector<std::uint8_t> AreaShrink::pixels() const {
    // Every output pixel covers source.width x source.height units of the common scale.
    const auto area = static_cast<std::uint64_t>(source_.width) * static_cast<std::uint64_t>(source_.height);
    std::vector<std::uint8_t> result(sums_.size());
    for (std::size_t i = 0; i < sums_.size(); ++i) {
        result[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>((sums_[i] + area / 2) / area, 255));
    }
    return result;
}

}  // namespace lumograph
