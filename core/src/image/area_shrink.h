#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lumograph/geometry/pixel_size.h"

namespace lumograph {

// Shrinks an 8-bit picture by area averaging while its rows arrive, top to bottom, in bands
// of any height: each output pixel is the mean of the source area it covers, partly
// covered pixels weighted by how much of them it covers. Integer arithmetic throughout, so
// the result is the same on every machine. Made for large factors (a photo to a
// thumbnail), where a wider filter would cost a second pass for no visible gain: rows are
// summed down first, a few additions per byte, and shrunk across once per output row.
//
// Threads: one object is fed from one thread at a time.
class AreaShrink {
public:
    // `source` is the picture's size, `target` the size to make (at most the source's in
    // each direction, at least 1 x 1), `bands` the bytes per pixel (1 to 4).
    AreaShrink(PixelSize source, PixelSize target, int bands);

    // The size at most `maxPixel` on the long side, never larger than `source`, the short
    // side scaled by the same factor and rounded.
    static PixelSize targetSize(PixelSize source, int maxPixel);

    // The next `count` rows, `stride` bytes apart. Rows past the picture's last are ignored.
    void addRows(const std::uint8_t* rows, std::ptrdiff_t stride, int count);

    // The shrunk picture, rows packed, once every source row was added.
    std::vector<std::uint8_t> pixels() const;

    PixelSize target() const { return target_; }

private:
    // How one source column or row splits between the output column or row it starts in
    // and the next: its overlap with the first, the rest going to the second.
    struct Split {
        int first = 0;
        std::uint32_t weight = 0;
    };
    static std::vector<Split> splits(int source, int target);

    // Shrinks the finished output row `down` across, into the sums.
    void finishRow(std::size_t down, const std::vector<std::uint64_t>& row);

    PixelSize source_;
    PixelSize target_;
    int bands_;
    int nextRow_ = 0;
    std::vector<Split> columns_;
    std::vector<Split> rows_;
    // Source rows summed down, at full width: for the output row being filled and the next.
    std::size_t rowDown_ = 0;
    std::vector<std::uint64_t> current_;
    std::vector<std::uint64_t> next_;
    std::vector<std::uint64_t> sums_;  // per output pixel and band: weighted sums
};

}  // namespace lumograph
