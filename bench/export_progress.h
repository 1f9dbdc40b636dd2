#pragma once

#include <chrono>
#include <vector>

#include "lumograph/base/finishing.h"
#include "lumograph/base/progress.h"

namespace lumograph::bench {

// The export's progress against its time: records each reported fraction with the moment
// it came, then prints what the progress bar showed beside the share of the export's time
// that had passed, and the worst gap between the two at any moment (the bar holds each
// fraction until the next one, and shows 0 until the first), the longest time the bar
// stood still, and when the writer said it was finishing its file.
//
// Threads: the callback may be called from any one thread at a time; start(), finish()
// and print() on the thread that runs the export.
class ExportProgressTrace {
public:
    void start();
    Progress callback();
    Finishing finishingCallback();
    void finish();
    void print() const;

private:
    struct Report {
        double seconds = 0;
        double fraction = 0;
    };
    std::chrono::steady_clock::time_point start_;
    double totalSeconds_ = 0;
    double finishingSeconds_ = -1;  // none yet
    std::vector<Report> reports_;
};

}  // namespace lumograph::bench
