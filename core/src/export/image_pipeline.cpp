/*
 * Turns the pages' picture uses into a load order, runs the loads and hands the pictures over page
 * by page. The constructor works out the order and where each page's loads begin in it, then
 * starts the workers, if there are to be any. A worker takes the next position, loads without the
 * lock and publishes the result in the load's slot under it. take() moves the current page on,
 * which lets further loads start, and waits for the slots its page needs.
 */
#include "export/image_pipeline.h"

#include <algorithm>

#include "lumograph/base/file_bytes.h"

namespace lumograph {

ImagePipeline::ImagePipeline(std::vector<PhotoLoad> loads, std::vector<std::vector<PictureUse>> pages, Load load,
                             int threads, std::stop_token stop)
    : loads_(std::move(loads)), pages_(std::move(pages)), load_(std::move(load)), slots_(loads_.size()),
      stop_(std::move(stop)) {
    std::vector<bool> used(loads_.size(), false);
    std::vector<std::array<bool, 2>> kindUsed(loads_.size(), {false, false});
    for (std::size_t p = 0; p < pages_.size(); ++p) {
        for (const PictureUse& use : pages_[p]) {
            if (use.load >= slots_.size()) continue;
            Slot& slot = slots_[use.load];
            Held& held = slot.held[use.index ? 1 : 0];
            // Pages are visited in ascending order, so the first sighting gives the lowest page
            // and the last write to lastUse the highest.
            if (!used[use.load]) slot.firstPage = p;
            if (!kindUsed[use.load][use.index ? 1 : 0]) held.firstUse = p;
            held.lastUse = p;
            used[use.load] = true;
            kindUsed[use.load][use.index ? 1 : 0] = true;
        }
    }
    // Loads never drawn are never run.
    for (std::size_t i = 0; i < loads_.size(); ++i) {
        if (used[i]) order_.push_back(i);
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::size_t a, std::size_t b) { return slots_[a].firstPage < slots_[b].firstPage; });
    // Pages where no load starts get an empty range. With three pages and loads first drawn on
    // pages 0, 0 and 2, the backward walk gives {0, 3, 2, 3} and the minimum pass {0, 2, 2, 3}:
    // page 1 spans 2 to 2.
    pageBegin_.assign(pages_.size() + 1, order_.size());
    for (std::size_t k = order_.size(); k-- > 0;) pageBegin_[slots_[order_[k]].firstPage] = k;
    for (std::size_t p = pages_.size(); p-- > 0;) pageBegin_[p] = std::min(pageBegin_[p], pageBegin_[p + 1]);

    if (threads <= 1) return;
    // If a stop was already requested, this callback runs right here, so the lock must not be
    // held. Setting the flag under the lock keeps a thread about to wait from missing the wake-up.
    onStop_.emplace(stop_, [this] {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        workAvailable_.notify_all();
        loadFinished_.notify_all();
    });
    // Enough loads ahead to keep every worker busy, few enough that only a handful of
    // photos' pictures are ever held in memory at once.
    limit_ = static_cast<std::size_t>(threads) * loadsAheadPerThread;
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ImagePipeline::~ImagePipeline() {
    // Waits for a callback running on another thread and prevents later ones, so none can touch
    // the members while they are torn down.
    onStop_.reset();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

// Loads one photo and puts its pictures where they wait for their pages: in memory when
// drawn on the load's first page, otherwise in the temporary file. Called without the lock.
void ImagePipeline::runLoad(std::size_t load, const Waiting& moved) {
    LoadedPhoto loaded = load_(loads_[load], [this, load, &moved](double share) {
        setDone(load, share);
        if (moved) moved();
    });
    Slot& slot = slots_[load];
    std::array<std::optional<HeldPicture>, 2> pictures{std::move(loaded.page), std::move(loaded.index)};
    std::array<std::optional<SpillFile::Extent>, 2> spilled;
    std::array<PdfPicture, 2> shapes;
    for (std::size_t k = 0; k < 2; ++k) {
        // With a page picture on page 2 and an index picture first on page 9, firstPage is 2 and
        // only the index picture is set aside. firstUse is fixed before the workers start, so
        // reading it needs no lock.
        if (!pictures[k] || slot.held[k].firstUse <= slot.firstPage) continue;
        auto* encoded = std::get_if<PdfPicture>(&*pictures[k]);
        if (encoded == nullptr || encoded->wholeFile) continue;
        // A full disk keeps the picture in memory: the PDF comes out the same.
        if ((spilled[k] = spill_.append(encoded->jpeg))) {
            shapes[k] = PdfPicture{{}, encoded->width, encoded->height, false};
            pictures[k].reset();
        }
    }
    std::lock_guard lock(mutex_);
    for (std::size_t k = 0; k < 2; ++k) {
        slot.held[k].picture = std::move(pictures[k]);
        slot.held[k].spilled = spilled[k];
        slot.held[k].spilledShape = std::move(shapes[k]);
    }
    slot.finished = true;
    // Adds only what the reports left out: for 1000 pixels, reports of 0.25 and 0.6 add 250 and
    // 350, and this adds the last 400.
    const double rest = 1.0 - slot.done;
    slot.done = 1.0;
    pixelsLoaded_ += rest * static_cast<double>(loads_[load].sourcePixels);
    moved_ = true;
}

void ImagePipeline::setDone(std::size_t load, double share) {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[load];
    share = std::min(share, 1.0);
    // Reports that arrive late or out of order add nothing, so the total never falls.
    if (slot.finished || share <= slot.done) return;
    pixelsLoaded_ += (share - slot.done) * static_cast<double>(loads_[load].sourcePixels);
    slot.done = share;
    moved_ = true;
}

double ImagePipeline::pixelsLoaded() const {
    std::lock_guard lock(mutex_);
    return pixelsLoaded_;
}

void ImagePipeline::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        // The loads of the pages up to the current one may always start; those of later
        // pages only within the limit.
        workAvailable_.wait(lock, [this] {
            // With 4 threads the limit is 8; if the next page's loads begin at position 3,
            // positions 0 to 10 may start.
            return stopping_ || stopped_ || (nextLoad_ < order_.size() && nextLoad_ < pageBegin_[currentPage_ + 1] + limit_);
        });
        if (stopping_ || stopped_) return;
        const std::size_t load = order_[nextLoad_++];
        lock.unlock();
        runLoad(load, [this] { loadFinished_.notify_all(); });
        lock.lock();
        loadFinished_.notify_all();
    }
}

std::optional<PageImage> ImagePipeline::imageOf(const PhotoLoad& load, const Held& held) const {
    if (held.spilled) {
        std::optional<std::vector<std::uint8_t>> bytes = spill_.read(*held.spilled);
        if (!bytes) return std::nullopt;
        return PageImage::fromJpeg(std::move(*bytes), held.spilledShape.width, held.spilledShape.height);
    }
    if (!held.picture) return std::nullopt;
    if (const auto* image = std::get_if<PageImage>(&*held.picture)) return *image;
    const auto& encoded = std::get<PdfPicture>(*held.picture);
    if (!encoded.wholeFile) return PageImage::fromJpeg(encoded.jpeg, encoded.width, encoded.height);
    std::optional<std::vector<std::uint8_t>> bytes = files::readAll(load.file);
    if (!bytes) return std::nullopt;
    return PageImage::fromJpeg(std::move(*bytes), encoded.width, encoded.height);
}

std::optional<PageImages> ImagePipeline::take(std::size_t page, const Waiting& loadsMoved) {
    PageImages images;
    if (page >= pages_.size()) return images;
    // These are only the loads first drawn on this page. Pictures shared with earlier pages come
    // from their loads, which is why pages must be taken in order.
    const std::size_t first = pageBegin_[page];
    const std::size_t last = pageBegin_[page + 1];
    if (workers_.empty()) {
        for (std::size_t k = first; k < last; ++k) {
            if (stop_.stop_requested()) return std::nullopt;
            runLoad(order_[k], loadsMoved);
            if (loadsMoved) loadsMoved();
        }
    } else {
        std::unique_lock lock(mutex_);
        currentPage_ = page;
        workAvailable_.notify_all();
        auto ready = [&] {
            return std::all_of(pages_[page].begin(), pages_[page].end(),
                               [this](const PictureUse& use) { return slots_[use.load].finished; });
        };
        while (!stopped_ && !ready()) {
            if (moved_ && loadsMoved) {
                // Cleared before unlocking, so a report made during the callback causes another
                // call. The callback runs unlocked because pixelsLoaded() takes the same mutex.
                moved_ = false;
                lock.unlock();
                loadsMoved();
                lock.lock();
                continue;
            }
            // Without a callback moved_ is never cleared, so it must not end the wait, or the loop
            // would spin.
            loadFinished_.wait(lock, [&] { return stopped_ || (moved_ && loadsMoved) || ready(); });
        }
        if (stopped_) return std::nullopt;
        // The next page becomes current at the next take(); meanwhile loads within the limit go on.
        workAvailable_.notify_all();
    }

    // Every picture of this page is finished and no worker touches its slot again.
    bool readable = true;
    for (const PictureUse& use : pages_[page]) {
        Held& held = slots_[use.load].held[use.index ? 1 : 0];
        std::optional<PageImage> image = imageOf(loads_[use.load], held);
        if (held.spilled && !image) readable = false;
        // A photo used twice on a page keeps its first entry, even if that use has already
        // released the picture below.
        images.emplace(loads_[use.load].photo, std::move(image));
        if (held.lastUse == page) {
            held.picture.reset();
            held.spilled.reset();
        }
    }
    if (!readable) return std::nullopt;
    return images;
}

}  // namespace lumograph
