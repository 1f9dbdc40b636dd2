#include "export/image_pipeline.h"

#include <algorithm>

namespace lumograph {

ImagePipeline::ImagePipeline(std::vector<std::vector<ImageRequest>> pages, Load load, int threads)
    : load_(std::move(load)) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
        firstJob_.push_back(jobs_.size());
        for (ImageRequest& request : pages[p]) jobs_.push_back({p, std::move(request)});
    }
    firstJob_.push_back(jobs_.size());
    done_.resize(jobs_.size());
    finished_.assign(jobs_.size(), false);
    if (threads <= 1) return;
    // Enough loads ahead to keep every worker busy, few enough that only a handful of
    // pages' pictures are ever held at once.
    limit_ = static_cast<std::size_t>(threads) * 2;
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ImagePipeline::~ImagePipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ImagePipeline::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        // The current page's loads may always start; later ones only within the limit.
        workAvailable_.wait(lock, [this] {
            return stopping_ || (nextJob_ < jobs_.size() &&
                                 (jobs_[nextJob_].page <= currentPage_ || outstanding_ < limit_));
        });
        if (stopping_) return;
        const std::size_t job = nextJob_++;
        ++outstanding_;
        lock.unlock();
        std::optional<PageImage> image = load_(jobs_[job].request);
        lock.lock();
        done_[job] = std::move(image);
        finished_[job] = true;
        jobFinished_.notify_all();
    }
}

PageImages ImagePipeline::take(std::size_t page) {
    PageImages images;
    if (page + 1 >= firstJob_.size()) return images;
    const std::size_t first = firstJob_[page];
    const std::size_t last = firstJob_[page + 1];
    if (workers_.empty()) {
        for (std::size_t job = first; job < last; ++job) images.emplace(jobs_[job].request.photo, load_(jobs_[job].request));
        return images;
    }

    std::unique_lock lock(mutex_);
    currentPage_ = page;
    workAvailable_.notify_all();
    jobFinished_.wait(lock, [&] { return std::all_of(finished_.begin() + static_cast<std::ptrdiff_t>(first),
                                                     finished_.begin() + static_cast<std::ptrdiff_t>(last),
                                                     [](bool f) { return f; }); });
    for (std::size_t job = first; job < last; ++job) {
        images.emplace(jobs_[job].request.photo, std::move(done_[job]));
        done_[job].reset();
    }
    outstanding_ -= last - first;
    // The next page becomes current at the next take(); meanwhile loads within the limit go on.
    workAvailable_.notify_all();
    return images;
}

}  // namespace lumograph
