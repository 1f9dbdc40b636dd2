#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "export/spill_file.h"
#include "lumograph/base/uuid.h"
#include "lumograph/image/pdf_pictures.h"
#include "lumograph/image/picture_progress.h"
#include "lumograph/render/page_image.h"

namespace lumograph {

// One photo an export loads, once, with the pictures its pages need of it.
struct PhotoLoad {
    Uuid photo;
    std::filesystem::path file;
    bool onPages = false;  // drawn on the cover or a photo page, at the page size
    int pageMaxPixel = 0;
    double pageQuality = 0;
    bool inIndex = false;  // drawn in the photo index
    std::int64_t sourcePixels = 0;  // the photo's own width x height, which the load's time follows

    friend bool operator==(const PhotoLoad&, const PhotoLoad&) = default;
};

// A picture between its load and its pages: an image ready to draw, or JPEG bytes (or the
// photo file itself) that become one when a page needs it.
using HeldPicture = std::variant<PageImage, PdfPicture>;

// What loading a photo gave: its page picture and its index picture, where asked for;
// none for a picture that could not be made.
struct LoadedPhoto {
    std::optional<HeldPicture> page;
    std::optional<HeldPicture> index;
};

// Which picture of which load a page draws.
struct PictureUse {
    std::size_t load = 0;
    bool index = false;

    friend bool operator==(const PictureUse&, const PictureUse&) = default;
};

// The pictures of one page, by photo id; none for a photo that could not be loaded.
using PageImages = std::unordered_map<Uuid, std::optional<PageImage>>;

// Loads every photo once, on worker threads, in the order its pictures are first drawn,
// while the caller draws the pages in order. take() hands out one page's pictures. A
// picture needed first on a later page than its load's first page (a page picture made
// together with an index picture) waits in an unnamed temporary file, and a bounded
// number of loads runs ahead of the current page: memory stays flat however many photos.
//
// Each load tells how far it has come; the pipeline keeps the photo pixels loaded so far,
// every load weighed by its photo's pixels and counted by the share of it done, so that the
// caller can show progress within photos that take long.
//
// Threads: construct, take(), pixelsLoaded() and destroy on one thread (the drawing
// thread); `load` runs on the workers and must be safe to call from several threads at
// once. With one thread nothing runs in the background: take() loads on the caller's
// thread. The pictures are the same, byte for byte, whatever the number of threads. A stop
// requested on `stop` (from any thread) starts no further load and ends a take() that waits
// at once; the loads already running are passed the stop too, and dropped.
class ImagePipeline {
public:
    // Loads a photo, telling `progress` how far it has come (from any thread).
    using Load = std::function<LoadedPhoto(const PhotoLoad&, const PictureProgress& progress)>;
    // Called on the caller's thread while take() waits, whenever loads have come further.
    using Waiting = std::function<void()>;

    // How many loads each thread may run ahead of the page being drawn.
    static constexpr std::size_t loadsAheadPerThread = 2;

    ImagePipeline(std::vector<PhotoLoad> loads, std::vector<std::vector<PictureUse>> pages, Load load, int threads,
                  std::stop_token stop = {});
    ImagePipeline(const ImagePipeline&) = delete;
    ImagePipeline& operator=(const ImagePipeline&) = delete;
    ~ImagePipeline();

    // The pictures of `page`, waiting for them if needed. Pages are taken in order, each
    // once. None when a picture set aside could not be read back, or when stopped.
    // `loadsMoved`, when given, is called while it waits whenever loads have come further.
    std::optional<PageImages> take(std::size_t page, const Waiting& loadsMoved = {});

    // The photo pixels loaded so far: each load's PhotoLoad::sourcePixels times the share
    // of it done (all of it once finished, whether its pictures could be made or not).
    double pixelsLoaded() const;

private:
    // One picture of a load, from its load until its last page.
    struct Held {
        std::optional<HeldPicture> picture;       // in memory
        std::optional<SpillFile::Extent> spilled;  // or in the temporary file
        PdfPicture spilledShape;                   // the size of a spilled picture (no bytes)
        std::size_t firstUse = 0;
        std::size_t lastUse = 0;
    };
    struct Slot {
        std::size_t firstPage = 0;
        std::array<Held, 2> held;  // page picture, index picture
        bool finished = false;
        double done = 0;  // the share of the load done
    };

    void work();
    // `moved` is called after every report of the load's progress, without the lock.
    void runLoad(std::size_t load, const Waiting& moved);
    // Takes the load's share done, under the lock; only ever grows.
    void setDone(std::size_t load, double share);
    // The picture as an image; none when it cannot be made.
    std::optional<PageImage> imageOf(const PhotoLoad& load, const Held& held) const;

    std::vector<PhotoLoad> loads_;
    std::vector<std::vector<PictureUse>> pages_;
    Load load_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> order_;       // loads by first page
    std::vector<std::size_t> pageBegin_;   // per page: where its loads start in order_, then the end
    SpillFile spill_;
    std::size_t nextLoad_ = 0;             // the next position of order_ a worker takes
    std::size_t currentPage_ = 0;          // the page the caller waits for or draws
    std::size_t limit_ = 0;                // loads allowed to start past the current page's
    bool stopping_ = false;
    bool stopped_ = false;                 // a stop was requested on stop_
    bool moved_ = false;                   // loads came further since take() last looked
    double pixelsLoaded_ = 0;
    std::stop_token stop_;
    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable loadFinished_;
    // Wakes the workers and a waiting take() when a stop is requested.
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
    std::vector<std::thread> workers_;
};

}  // namespace lumograph
