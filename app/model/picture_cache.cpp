#include "picture_cache.h"

#include "lumograph/image/compact_picture.h"

namespace lumograph::app {

std::optional<PageImage> PictureCache::found(const ImageRef& image) {
    auto at = entries_.find(image.get());
    if (at == entries_.end()) return std::nullopt;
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
    std::optional<Bitmap> bitmap = CompactPicture::unpack(image->packed);
    if (!bitmap) return std::nullopt;
    const std::size_t size = static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(bitmap->height);
    std::optional<PageImage> picture = PageImage::fromBitmap(std::move(*bitmap));
    if (!picture) return std::nullopt;

    std::lock_guard lock(mutex_);
    if (auto other = found(image)) return other;  // another thread decoded it meanwhile
    recent_.push_front(Entry{image, *picture, size});
    entries_.emplace(image.get(), recent_.begin());
    bytes_ += size;
    // The newest picture always stays, even when it alone is over the budget.
    while (bytes_ > budget_ && recent_.size() > 1) {
        const Entry& last = recent_.back();
        bytes_ -= last.bytes;
        entries_.erase(last.image.get());
        recent_.pop_back();
    }
    return picture;
}

std::size_t PictureCache::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace lumograph::app
