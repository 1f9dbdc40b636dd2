#pragma once

#include <algorithm>

#include "lumograph/image/picture_progress.h"

namespace lumograph::vips {

// Passes a picture's progress on while its rows are computed, top to bottom. A picture
// decoded whole (a progressive JPEG, an interlaced PNG) spends most of its work on the
// decode before its first rows arrive: that share counts as done when they come, and the
// rows share the rest. A picture read a few rows at a time decodes as its rows arrive, so
// the rows count for all of it. Reported each hundredth at most.
//
// Threads: used by one thread at a time, as libvips hands out the rows.
class RowsProgress {
public:
    // The share of the work done when the first rows of a picture decoded whole arrive.
    static constexpr double wholeDecodeShare = 0.7;

    RowsProgress(const PictureProgress& progress, int height, bool decodedWhole)
        : progress_(progress), height_(std::max(height, 1)), before_(decodedWhole ? wholeDecodeShare : 0.0) {}

    void arrived(int count) {
        if (!progress_) return;
        rows_ += count;
        const double fraction = before_ + (1.0 - before_) * std::min(1.0, static_cast<double>(rows_) / height_);
        if (fraction < reported_ + 0.01 && rows_ < height_) return;
        reported_ = fraction;
        progress_(fraction);
    }

private:
    const PictureProgress& progress_;
    int height_;
    double before_;
    int rows_ = 0;
    double reported_ = 0;
};

}  // namespace lumograph::vips
