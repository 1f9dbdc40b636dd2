/*
 * Collects timed progress reports during an export and compares them afterwards with the time that
 * had passed. start() resets the trace and sets the zero point that the callbacks and finish()
 * measure from. Shares of time need the total, so they are worked out in print(), once finish()
 * has set it. Both callbacks hold a pointer to the trace, which must stay in place and outlive
 * them.
 */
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
    // Below zero means no finishing moment came, since 0 is a valid time; print() then leaves out
    // its line.
    finishingSeconds_ = -1;
    start_ = std::chrono::steady_clock::now();
}

Progress ExportProgressTrace::callback() {
    return [this](std::int64_t done, std::int64_t total) {
        // A total of 0 counts as 1, so that 0 of 0 gives 0 instead of a division by zero.
        const double fraction = static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
        reports_.push_back({secondsSince(start_), fraction});
    };
}

Finishing ExportProgressTrace::finishingCallback() {
    return [this] { finishingSeconds_ = secondsSince(start_); };
}

void ExportProgressTrace::finish() { totalSeconds_ = secondsSince(start_); }

void ExportProgressTrace::print() const {
    // Without finish() since the last start() the total is still 0, and the shares below would
    // divide by it.
    if (totalSeconds_ <= 0) return;
    fmt::print("progress against time (seconds, time %, progress %, gap in points, pages %)\n");
    // The gap over the time a fraction is shown is largest at either end of that time. The
    // same is measured for the share of pages drawn, for comparison (one report a page).
    struct Worst {
        double points = 0;
        double seconds = 0;
        void consider(double seconds, double share, double shown) {
            const double gap = std::abs(shown - share) * 100;
            // Of equal gaps the earliest stays.
            if (gap > points) {
                points = gap;
                this->seconds = seconds;
            }
        }
    };
    Worst worst;
    Worst worstPages;
    double shown = 0;
    double pagesShown = 0;
    double nextRow = 0;
    for (std::size_t i = 0; i < reports_.size(); ++i) {
        const Report& report = reports_[i];
        const double share = report.seconds / totalSeconds_;
        // Measured before and after the fraction changes: a step from 10% to 50% at 40% of the
        // time has gaps of 30 and then 10 points.
        worst.consider(report.seconds, share, shown);
        worstPages.consider(report.seconds, share, pagesShown);
        shown = report.fraction;
        pagesShown = static_cast<double>(i + 1) / static_cast<double>(reports_.size());
        worst.consider(report.seconds, share, shown);
        worstPages.consider(report.seconds, share, pagesShown);
        if (share >= nextRow || i + 1 == reports_.size()) {
            fmt::print("  {:7.2f}  {:5.1f}  {:5.1f}  {:+5.1f}  {:5.1f}\n", report.seconds, share * 100, shown * 100,
                       (shown - share) * 100, pagesShown * 100);
            // The next multiple of 5% above this share: 0.12 gives floor(3.4) / 20 = 0.15. The
            // last report gets a row regardless.
            nextRow = std::floor(share * 20 + 1) / 20;
        }
    }
    // The last fraction holds until the end: a bar left at 90% counts as 10 points, and no reports
    // at all as 100.
    worst.consider(totalSeconds_, 1, shown);
    worstPages.consider(totalSeconds_, 1, pagesShown);
    fmt::print("progress reports {}\n", reports_.size());
    // The bar stands still from one report to the next; the last stretch ends with the
    // export, when the sheet takes the bar away.
    double longest = 0;
    double longestAt = 0;
    double previous = 0;
    for (const Report& report : reports_) {
        if (report.seconds - previous > longest) {
            longest = report.seconds - previous;
            longestAt = previous;
        }
        previous = report.seconds;
    }
    if (totalSeconds_ - previous > longest) {
        longest = totalSeconds_ - previous;
        longestAt = previous;
    }
    fmt::print("progress longest pause s {:.2f} from {:.2f} s\n", longest, longestAt);
    if (finishingSeconds_ >= 0) {
        fmt::print("finishing from {:.2f} s to {:.2f} s ({:.2f} s)\n", finishingSeconds_, totalSeconds_,
                   totalSeconds_ - finishingSeconds_);
    }
    fmt::print("progress worst gap points {:.1f} at {:.2f} s of {:.2f} s\n", worst.points, worst.seconds, totalSeconds_);
    fmt::print("pages drawn worst gap points {:.1f} at {:.2f} s\n", worstPages.points, worstPages.seconds);
}

}  // namespace lumograph::bench
