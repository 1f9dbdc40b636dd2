#pragma once

#include <memory>
#include <optional>

#include "lumograph/image/bitmap.h"
#include "lumograph/render/page_image.h"

namespace lumograph::app {

// A decoded picture the model keeps (a photo thumbnail, the logo): made once from a
// bitmap, never changed, shared by reference. The page renderer draws `page`; views wrap
// its pixels without copying them. Two references are equal only when they are the same
// picture.
//
// Threads: made on any thread, then only read; safe to hand between threads.
struct StoredImage {
    PageImage page;

    int width() const { return page.width(); }
    int height() const { return page.height(); }

    // Takes the bitmap's pixels over; none for an empty bitmap.
    static std::shared_ptr<const StoredImage> make(Bitmap bitmap);
};

using ImageRef = std::shared_ptr<const StoredImage>;

}  // namespace lumograph::app
