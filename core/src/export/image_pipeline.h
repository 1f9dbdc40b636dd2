#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "lumograph/base/uuid.h"
#include "lumograph/render/page_image.h"

namespace lumograph {

// One picture a page needs: which photo, from which file, at what size and quality.
struct ImageRequest {
    Uuid photo;
    std::filesystem::path file;
    int maxPixel = 0;
    double quality = 0;
};

// The pictures of one page, by photo id; none for a photo that could not be loaded.
using PageImages = std::unordered_map<Uuid, std::optional<PageImage>>;

// Prepares the pictures of the coming pages on worker threads while the caller draws the
// pages in order. take() hands out one page's pictures; a bounded number of finished or
// running loads ahead of it keeps memory flat however many pages there are.
//
// Threads: construct, take() and destroy on one thread (the drawing thread); `load` runs on
// the workers and must be safe to call from several threads at once. With one thread
// nothing runs in the background: take() loads on the caller's thread.
class ImagePipeline {
public:
    using Load = std::function<std::optional<PageImage>(const ImageRequest&)>;

    ImagePipeline(std::vector<std::vector<ImageRequest>> pages, Load load, int threads);
    ImagePipeline(const ImagePipeline&) = delete;
    ImagePipeline& operator=(const ImagePipeline&) = delete;
    ~ImagePipeline();

    // The pictures of `page`, waiting for them if needed. Pages are taken in order.
    PageImages take(std::size_t page);

private:
    struct Job {
        std::size_t page;
        ImageRequest request;
    };

    void work();

    Load load_;
    std::vector<Job> jobs_;                       // every load, page after page
    std::vector<std::optional<PageImage>> done_;  // results, by job
    std::vector<bool> finished_;
    std::vector<std::size_t> firstJob_;           // index of each page's first job, then the end
    std::size_t nextJob_ = 0;                     // the next job a worker takes
    std::size_t currentPage_ = 0;                 // the page the caller waits for or draws
    std::size_t outstanding_ = 0;                 // loads started and not yet taken
    std::size_t limit_ = 0;                       // loads allowed ahead of the current page
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable jobFinished_;
    std::vector<std::thread> workers_;
};

}  // namespace lumograph
