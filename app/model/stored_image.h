#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "lumograph/image/bitmap.h"
#include "lumograph/render/page_image.h"

namespace lumograph::app {

// A picture the model keeps (a photo thumbnail, the logo): made once, never changed, shared
// by reference. One of three: decoded pixels (`page`: the logo, or a thumbnail that could
// not be packed); a photo thumbnail held packed (`packed`, a CompactPicture: one that could
// not be kept on disk); or a photo thumbnail kept on disk and held by reference only
// (`keptFor`: the photo copy whose kept thumbnail it is), read from its file when it is
// drawn. Packed and kept ones are decoded only while they are drawn, through a
// PictureCache, so that the pictures held in memory follow the screen, not the report.
// Views wrap decoded pixels without copying them. Two references are equal only when they
// are the same picture.
//
// Threads: made on any thread, then only read; safe to hand between threads.
struct StoredImage {
    std::optional<PageImage> page;
    std::vector<std::uint8_t> packed;
    std::filesystem::path keptFor;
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
    // The kept thumbnail of the copy, of that size, by reference; none for an empty size.
    static std::shared_ptr<const StoredImage> kept(std::filesystem::path copy, int width, int height);
};

using ImageRef = std::shared_ptr<const StoredImage>;

}  // namespace lumograph::app
