#include "stored_image.h"

namespace lumograph::app {

std::shared_ptr<const StoredImage> StoredImage::make(Bitmap bitmap) {
    std::optional<PageImage> page = PageImage::fromBitmap(std::move(bitmap));
    if (!page) return nullptr;
    return std::make_shared<const StoredImage>(StoredImage{std::move(*page)});
}

}  // namespace lumograph::app
