#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lumograph/image/bitmap.h"

namespace lumograph {

// A picture ready to be drawn on report pages: immutable, shared between copies, cheap to
// copy. Either decoded pixels, or JPEG bytes that a PDF embeds unchanged.
//
// Threads: an image may be made on any thread and handed to another; one image must not
// be drawn by two threads at the same moment.
class PageImage {
public:
    // Copies premultiplied 32-bit ARGB pixels in native byte order (the layout of
    // QImage::Format_ARGB32_Premultiplied). None for an empty size or a short stride.
    static std::optional<PageImage> fromARGB32(int width, int height, std::ptrdiff_t stride,
                                               const std::uint8_t* pixels);

    // JPEG bytes of a picture `width` x `height` pixels, drawn into PDFs as they are
    // (never re-compressed). Drawn into a bitmap, the bytes are decoded on the first such
    // draw and the pixels kept with the image; bytes that do not decode to that size
    // draw as a missing photo.
    static std::optional<PageImage> fromJpeg(std::vector<std::uint8_t> jpeg, int width, int height);

    // Takes the bitmap's pixels over without copying them.
    static std::optional<PageImage> fromBitmap(Bitmap bitmap);

    // The decoded pixels (premultiplied ARGB32, native byte order) and their row length, so
    // that a view can show the picture without a copy; null and 0 for a JPEG picture.
    // Valid while any copy of this image lives.
    const std::uint8_t* pixels() const;
    std::ptrdiff_t stride() const;

    int width() const;
    int height() const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit PageImage(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace lumograph
