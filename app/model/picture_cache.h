#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "lumograph/render/page_image.h"
#include "stored_image.h"

namespace lumograph::app {

// The decoded pictures of packed and kept thumbnails, for what is being drawn: the
// sidebar's rows, the pages being drawn, the photo view's stand-in. It keeps at most
// `budget` bytes of pixels, dropping the least recently used first, so that what a report
// of any size holds in memory is this and not its pictures. A kept thumbnail is read from
// its file here (made again from its copy when the file no longer reads). A picture handed
// out stays valid while its holder keeps it, also after the cache has dropped it. A
// thumbnail that could not be decoded is remembered, so that it is not tried again and
// again while it shows.
//
// Threads: any thread may call any member at once; reading and decoding run outside the
// lock, so two threads may decode the same picture once each.
class PictureCache {
public:
    explicit PictureCache(std::size_t budget) : budget_(budget) {}

    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture to draw: a decoded image's own pixels; for a packed one the kept
    // picture, or one decoded now. None when it does not decode.
    std::optional<PageImage> picture(const ImageRef& image);
    // The picture when it is at hand without decoding.
    std::optional<PageImage> ready(const ImageRef& image);
    // The picture as picture() gives it, but decoded only from what the thumbnail holds or
    // its kept file (small and quick, with no turn to wait for): none when the kept file
    // no longer reads and the thumbnail must be made again from its photo copy.
    std::optional<PageImage> held(const ImageRef& image);
    // Whether the thumbnail could not be decoded when it was last asked for.
    bool failed(const ImageRef& image) const;

    // The bytes of pixels kept now.
    std::size_t bytes() const;

private:
    struct Entry {
        ImageRef image;  // keeps the key's address from being reused while it is here
        PageImage picture;
        std::size_t bytes = 0;
    };

    std::optional<PageImage> found(const ImageRef& image);
    // Keeps a decoded picture (another thread's, when it came first) within the budget;
    // called with the lock held.
    PageImage keep(const ImageRef& image, PageImage picture);

    const std::size_t budget_;
    mutable std::mutex mutex_;
    std::list<Entry> recent_;  // most recently used first
    std::unordered_map<const StoredImage*, std::list<Entry>::iterator> entries_;
    std::size_t bytes_ = 0;
    // Those that did not decode, held so that their addresses are not reused.
    std::unordered_map<const StoredImage*, ImageRef> failed_;
};

}  // namespace lumograph::app
