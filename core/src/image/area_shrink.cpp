/*
 * Averages source pixels into fewer output pixels with whole-number weights. The constructor works
 * out how each column and row splits between two outputs; addRows() then sums rows down at full
 * width, finishRow() spreads each completed sum across into sums_, and pixels() divides by the
 * covered area. Progress lives in nextRow_ and rowDown_, so rows must come in order, and output
 * rows not yet finished read as zero.
 */
#include "image/area_shrink.h"

#include <algorithm>

namespace lumograph {

// The initializers lean on the order of the declarations: target_ is clamped against source_, and
// the splits and buffers are sized from both, so moving a member in the class can break this.
AreaShrink::AreaShrink(PixelSize source, PixelSize target, int bands)
    : source_{std::max<std::int64_t>(source.width, 1), std::max<std::int64_t>(source.height, 1)},
      target_{std::clamp<std::int64_t>(target.width, 1, source_.width),
              std::clamp<std::int64_t>(target.height, 1, source_.height)},
      bands_(std::clamp(bands, 1, 4)),
      columns_(splits(static_cast<int>(source_.width), static_cast<int>(target_.width))),
      rows_(splits(static_cast<int>(source_.height), static_cast<int>(target_.height))),
      current_(static_cast<std::size_t>(source_.width * bands_)),
      next_(current_.size()),
      sums_(static_cast<std::size_t>(target_.width * target_.height * bands_)) {}

PixelSize AreaShrink::targetSize(PixelSize source, int maxPixel) {
    const std::int64_t longSide = std::max(source.width, source.height);
    const std::int64_t limit = std::max(maxPixel, 1);
    if (longSide <= limit) return source;
    auto scaled = [&](std::int64_t side) {
        // Doubling both sides rounds to the nearest whole number: 1000 x 335 with a limit of 100
        // gives (335 * 200 + 1000) / 2000 = 34 for the short side. The floor of 1 keeps a very
        // thin picture from losing a side.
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
        // For 5 source and 2 output pixels, p = 2 starts at 4 and is cut at 5, so its weight is 1
        // and the other 1 goes to output 1. Output 0 thus gathers 2 + 2 + 1 = 5, the source
        // length.
        const std::int64_t end = std::min((p + 1) * t, (first + 1) * s);
        result[static_cast<std::size_t>(p)] = {static_cast<int>(first), static_cast<std::uint32_t>(end - start)};
    }
    return result;
}

void AreaShrink::addRows(const std::uint8_t* rows, std::ptrdiff_t stride, int count) {
    const auto unitDown = static_cast<std::uint32_t>(target_.height);
    const std::size_t length = current_.size();
    for (int r = 0; r < count && nextRow_ < source_.height; ++r, ++nextRow_) {
        const Split& split = rows_[static_cast<std::size_t>(nextRow_)];
        // A source row never spans more than two output rows, so this moves on by one.
        if (static_cast<std::size_t>(split.first) > rowDown_) {
            finishRow(rowDown_++, current_);
            current_.swap(next_);
            std::fill(next_.begin(), next_.end(), 0);
        }
        const std::uint8_t* from = rows + r * stride;
        std::uint64_t* to = current_.data();
        // The whole source row lies in one output row, so next_ gets nothing from it.
        if (split.weight == unitDown) {
            for (std::size_t i = 0; i < length; ++i) to[i] += std::uint64_t{from[i]} * unitDown;
            continue;
        }
        for (std::size_t i = 0; i < length; ++i) to[i] += std::uint64_t{from[i]} * split.weight;
        std::uint64_t* rest = next_.data();
        const std::uint32_t restWeight = unitDown - split.weight;
        for (std::size_t i = 0; i < length; ++i) rest[i] += std::uint64_t{from[i]} * restWeight;
    }
    // The last source row starts in the last output row, so that one is complete now. Once
    // rowDown_ reaches the target height, a further call cannot add the same sums twice.
    if (nextRow_ == source_.height && rowDown_ < static_cast<std::size_t>(target_.height)) {
        finishRow(rowDown_++, current_);
        if (rowDown_ < static_cast<std::size_t>(target_.height)) finishRow(rowDown_++, next_);
    }
}

void AreaShrink::finishRow(std::size_t down, const std::vector<std::uint64_t>& row) {
    const auto unitAcross = static_cast<std::uint32_t>(target_.width);
    const auto bands = static_cast<std::size_t>(bands_);
    std::uint64_t* sums = sums_.data() + down * static_cast<std::size_t>(target_.width) * bands;
    const std::uint64_t* from = row.data();
    for (const Split& split : columns_) {
        std::uint64_t* to = sums + static_cast<std::size_t>(split.first) * bands;
        for (std::size_t k = 0; k < bands; ++k) to[k] += from[k] * split.weight;
        // The last column ends exactly at the picture's edge and so has full weight; without that,
        // the share for the next pixel would land in the following row or past the end.
        if (split.weight != unitAcross) {
            for (std::size_t k = 0; k < bands; ++k) to[bands + k] += from[k] * (unitAcross - split.weight);
        }
        from += bands;
    }
}

std::vector<std::uint8_t> AreaShrink::pixels() const {
    // Every output pixel covers source.width x source.height units of the common scale.
    const auto area = static_cast<std::uint64_t>(source_.width) * static_cast<std::uint64_t>(source_.height);
    std::vector<std::uint8_t> result(sums_.size());
    for (std::size_t i = 0; i < sums_.size(); ++i) {
        // Adding half the area rounds to nearest: with an area of 5, a sum of 13 gives (13 + 2) /
        // 5 = 3.
        result[i] = static_cast<std::uint8_t>(std::min<std::uint64_t>((sums_[i] + area / 2) / area, 255));
    }
    return result;
}

}  // namespace lumograph
