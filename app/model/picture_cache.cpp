/*
 * Decodes thumbnails for drawing and keeps the pixels in a most-recently-used list under a byte
 * budget, with a map from image pointer to list entry. picture() and held() look in the cache,
 * decode without the lock, then store through keep(); only picture() may remake a lost file or
 * record a failure. found() and keep() expect mutex_ to be held by the caller.
 */
#include "picture_cache.h"

#include "kept_thumbnails.h"
#include "lumograph/image/compact_picture.h"

namespace lumograph::app {

namespace {

// The pixels of a packed or kept thumbnail; a kept one whose file does not read is made
// again from its copy only when `fromCopy` allows.
std::optional<PageImage> decode(const StoredImage& image, bool fromCopy) {
    if (image.page) return image.page;
    if (!image.packed.empty()) {
        std::optional<Bitmap> bitmap = CompactPicture::unpack(image.packed);
        return bitmap ? PageImage::fromBitmap(std::move(*bitmap)) : std::nullopt;
    }
    if (image.keptFor.empty()) return std::nullopt;
    ImageRef read = fromCopy ? KeptThumbnails::fetch(image.keptFor)
                             : KeptThumbnails::read(KeptThumbnails::folderBeside(image.keptFor.parent_path()),
                                                    image.keptFor);
    // A result that is itself only a reference is refused, so the recursion goes one level deep at
    // most.
    return read && read->keptFor.empty() ? decode(*read, fromCopy) : std::nullopt;
}

// A bound on the thumbnails remembered as undecodable; past it they may be tried again.
constexpr std::size_t mostFailures = 4096;

}  // namespace

std::optional<PageImage> PictureCache::found(const ImageRef& image) {
    auto at = entries_.find(image.get());
    if (at == entries_.end()) return std::nullopt;
    // Splicing moves the entry to the front without invalidating the iterator the map holds.
    recent_.splice(recent_.begin(), recent_, at->second);
    return at->second->picture;
}

std::optional<PageImage> PictureCache::ready(const ImageRef& image) {
    if (!image) return std::nullopt;
    if (image->page) return image->page;
    std::lock_guard lock(mutex_);
    return found(image);
}

std::optional<PageImage> PictureCache::picture(const ImageRef& image) {
    if (!image) return std::nullopt;
    if (image->page) return image->page;
    {
        std::lock_guard lock(mutex_);
        if (auto picture = found(image)) return picture;
    }
    // Decoding runs unlocked so other threads can use the cache meanwhile; two may decode the same
    // image, which keep() settles.
    std::optional<PageImage> picture = decode(*image, true);
    std::lock_guard lock(mutex_);
    if (!picture) {
        if (failed_.size() >= mostFailures) failed_.clear();
        failed_.emplace(image.get(), image);
        return std::nullopt;
    }
    return keep(image, std::move(*picture));
}

std::optional<PageImage> PictureCache::held(const ImageRef& image) {
    if (!image) return std::nullopt;
    if (image->page) return image->page;
    {
        std::lock_guard lock(mutex_);
        if (auto picture = found(image)) return picture;
    }
    std::optional<PageImage> picture = decode(*image, false);
    if (!picture) return std::nullopt;
    std::lock_guard lock(mutex_);
    return keep(image, std::move(*picture));
}

PageImage PictureCache::keep(const ImageRef& image, PageImage picture) {
    // A success through either path clears an earlier failure.
    failed_.erase(image.get());
    // The cost is the pixel memory, row padding included: a stride of 1600 and 300 rows count
    // 480000 bytes.
    const std::size_t size = static_cast<std::size_t>(picture.stride()) * static_cast<std::size_t>(picture.height());
    if (auto other = found(image)) return *other;  // another thread decoded it meanwhile
    recent_.push_front(Entry{image, picture, size});
    entries_.emplace(image.get(), recent_.begin());
    bytes_ += size;
    // The newest picture always stays, even when it alone is over the budget.
    while (bytes_ > budget_ && recent_.size() > 1) {
        // `last` refers into the list, so its size and key are used before pop_back() destroys it.
        const Entry& last = recent_.back();
        bytes_ -= last.bytes;
        entries_.erase(last.image.get());
        recent_.pop_back();
    }
    return picture;
}

bool PictureCache::failed(const ImageRef& image) const {
    std::lock_guard lock(mutex_);
    return image && failed_.contains(image.get());
}

std::size_t PictureCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace lumograph::app
