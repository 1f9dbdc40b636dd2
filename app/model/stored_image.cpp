/*
 * Builds the three forms of a stored picture, each with its size noted beside it so that width()
 * and height() need no decoding. The factories answer null for input they cannot hold, which
 * callers have to check.
 */
#include "stored_image.h"

#include "lumograph/image/compact_picture.h"

namespace lumograph::app {

std::shared_ptr<const StoredImage> StoredImage::make(Bitmap bitmap) {
    std::optional<PageImage> page = PageImage::fromBitmap(std::move(bitmap));
    if (!page) return nullptr;
    // Read before the page is moved into the new object below.
    const int width = page->width();
    const int height = page->height();
    return std::make_shared<const StoredImage>(StoredImage{std::move(page), {}, {}, width, height});
}

std::shared_ptr<const StoredImage> StoredImage::fromPacked(std::vector<std::uint8_t> packed) {
    std::optional<PixelSize> size = CompactPicture::check(packed);
    if (!size) return nullptr;
    return std::make_shared<const StoredImage>(
        StoredImage{std::nullopt, std::move(packed), {}, static_cast<int>(size->width), static_cast<int>(size->height)});
}

std::shared_ptr<const StoredImage> StoredImage::kept(std::filesystem::path copy, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return std::make_shared<const StoredImage>(StoredImage{std::nullopt, {}, std::move(copy), width, height});
}

std::shared_ptr<const StoredImage> StoredImage::packing(Bitmap bitmap) {
    // Both a failed packing and packed bytes that fromPacked() refuses fall through to make(),
    // which then takes the bitmap's pixels over.
    if (std::optional<std::vector<std::uint8_t>> packed = CompactPicture::pack(bitmap)) {
        if (auto image = fromPacked(std::move(*packed))) return image;
    }
    return make(std::move(bitmap));
}

}  // namespace lumograph::app
