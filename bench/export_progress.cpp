#include "export_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lumograph::bench {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void ExportProgressTrace::start() {
    reports_.clear();
    totalSeconds_ = 0;
    start_ = std::chrono::steady_clock::now();
}

Progress ExportProgressTrace::callback() {
    return [this](std::int64_t done, std::int64_t total) {
        const double fraction = static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
        reports_.push_back({secondsSince(start_), fraction});
    };
}

void ExportProgressTrace::finish() { totalSeconds_ = secondsSince(start_); }

void ExportProgressTrace::print() const {
    if (totalSeconds_ <= 0) return;
    fmt::print("progress against time (seconds, time %, progress %, gap in points)\n");
    // The gap over the time a fraction is shown is largest at either end of that time.
    double worst = 0;
    double worstAt = 0;
    auto consider = [&](double seconds, double shown) {
        const double gap = std::abs(shown - seconds / totalSeconds_) * 100;
        if (gap > worst) {
            worst = gap;
            worstAt = seconds;
        }
    };
    double shown = 0;
    double nextRow = 0;
    for (const Report& report : reports_) {
        consider(report.seconds, shown);
        shown = report.fraction;
        consider(report.seconds, shown);
        const double share = report.seconds / totalSeconds_;
        if (share >= nextRow || &report == &reports_.back()) {
            fmt::print("  {:7.2f}  {:5.1f}  {:5.1f}  {:+5.1f}\n", report.seconds, share * 100, shown * 100,
                       (shown - share) * 100);
            nextRow = std::floor(share * 20 + 1) / 20;
        }
    }
    consider(totalSeconds_, shown);
    fmt::print("progress reports {}\n", reports_.size());
    fmt::print("progress worst gap points {:.1f} at {:.2f} s of {:.2f} s\n", worst, worstAt, totalSeconds_);
}

}  // namespace lumograph::bench
