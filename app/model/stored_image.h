#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lumograph/image/bitmap.h"
#include "lumograph/render/page_image.h"

namespace lumograph::app {

// A picture the model keeps (a photo thumbnail, the logo): made once, never changed, shared
// by reference. Either decoded pixels (`page`: the logo, or a thumbnail that could not be
// packed), or a photo thumbnail held packed (`packed`, a CompactPicture) and decoded only
// while it is drawn, through a PictureCache. Views wrap decoded pixels without copying
// them. Two references are equal only when they are the same picture.
//
// Threads: made on any thread, then only read; safe to hand between threads.
struct StoredImage {
    std::optional<PageImage> page;
    std::vector<std::uint8_t> packed;
    int pixelWidth = 0;
    int pixelHeight = 0;

    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }

    // Takes the bitmap's pixels over; none for an empty bitmap.
    static std::shared_ptr<const StoredImage> make(Bitmap bitmap);
    // Holds CompactPicture bytes as they are; none when their frame is not whole.
    static std::shared_ptr<const StoredImage> fromPacked(std::vector<std::uint8_t> packed);
    // Packs the bitmap; the bitmap itself when it cannot be packed; none for an empty one.
    static std::shared_ptr<const StoredImage> packing(Bitmap bitmap);
};

using ImageRef = std::shared_ptr<const StoredImage>;

}  // namespace lumograph::app
