#pragma once

#include <algorithm>
#include <mutex>

#include "lumograph/image/picture_progress.h"

namespace lumograph::vips {

// Passes a picture's progress on while it is decoded and its rows computed, top to bottom.
// A picture decoded whole (a progressive JPEG, an interlaced PNG) spends most of its work
// on the decode before its first rows arrive: that share moves with the share of the file
// read, and the rows share the rest. A picture read a few rows at a time decodes as its
// rows arrive, so the rows count for all of it. Reported each hundredth at most.
//
// Threads: safe from any thread (libvips reads a file on one of its threads and hands out
// the rows on another); `progress` is called from one thread at a time.
class RowsProgress {
public:
    // The share of the work done when the first rows of a picture decoded whole arrive.
    static constexpr double wholeDecodeShare = 0.7;

    RowsProgress(const PictureProgress& progress, int height, bool decodedWhole)
        : progress_(progress), height_(std::max(height, 1)), before_(decodedWhole ? wholeDecodeShare : 0.0) {}

    // The rows the picture has, when they are known only once it is made (before they arrive).
    void setHeight(int height) {
        std::lock_guard lock(mutex_);
        height_ = std::max(height, 1);
    }

    // The share of the picture's file (0...1) its decode has read.
    void read(double share) {
        if (!progress_ || before_ == 0) return;
        std::lock_guard lock(mutex_);
        tell(before_ * std::clamp(share, 0.0, 1.0), false);
    }

    void arrived(int count) {
        if (!progress_) return;
        std::lock_guard lock(mutex_);
        rows_ += count;
        tell(before_ + (1.0 - before_) * std::min(1.0, static_cast<double>(rows_) / height_), rows_ >= height_);
    }

private:
    void tell(double fraction, bool last) {
        if (fraction < reported_ + 0.01 && !last) return;
        reported_ = fraction;
        progress_(fraction);
    }

    const PictureProgress& progress_;
    std::mutex mutex_;
    int height_;
    double before_;
    int rows_ = 0;
    double reported_ = 0;
};

}  // namespace lumograph::vips
