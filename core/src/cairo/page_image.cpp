/*
 * Builds page images on cairo image surfaces from copied ARGB32 pixels, JPEG bytes or an adopted
 * bitmap. Each route checks its input, prepares a surface and moves it into a new Impl with its
 * size; a refused input or failed cairo call gives nullopt. The surface's format later tells the
 * kinds apart: ARGB32 has readable pixels, while a JPEG's A1 surface carries its bytes as mime
 * data.
 */
#include "lumograph/render/page_image.h"

#include <cstring>

#include "cairo/page_image_impl.h"

namespace lumograph {

std::optional<PageImage> PageImage::fromARGB32(int width, int height, std::ptrdiff_t stride,
                                               const std::uint8_t* pixels) {
    // A stride below four bytes per pixel, negative ones included, is refused, since each row copy
    // reads width * 4 bytes.
    if (width <= 0 || height <= 0 || pixels == nullptr || stride < static_cast<std::ptrdiff_t>(width) * 4) {
        return std::nullopt;
    }
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cairo_surface_flush(surface.get());
    std::uint8_t* target = cairo_image_surface_get_data(surface.get());
    const int targetStride = cairo_image_surface_get_stride(surface.get());
    // Rows are copied one by one because cairo chooses its own stride, which may differ from the
    // caller's.
    for (int row = 0; row < height; ++row) {
        std::memcpy(target + static_cast<std::ptrdiff_t>(row) * targetStride, pixels + row * stride,
                    static_cast<std::size_t>(width) * 4);
    }
    cairo_surface_mark_dirty(surface.get());
    auto impl = std::make_shared<Impl>();
    impl->surface = std::move(surface);
    impl->width = width;
    impl->height = height;
    return PageImage(std::move(impl));
}

std::optional<PageImage> PageImage::fromJpeg(std::vector<std::uint8_t> jpeg, int width, int height) {
    if (width <= 0 || height <= 0 || jpeg.empty()) return std::nullopt;
    // A surface of the JPEG's size: the PDF backend embeds the mime data in its place, and
    // bitmaps draw a decoded copy, so its own pixels are never read. One bit per pixel:
    // cairo copies a dying surface's pixels when a PDF still refers to it, and 24 bits
    // would make that copy cost more than drawing the page.
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A1, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    // The vector lives on the heap so that its bytes stay put until cairo runs the callback that
    // deletes it.
    auto* bytes = new std::vector<std::uint8_t>(std::move(jpeg));
    cairo_status_t status = cairo_surface_set_mime_data(
        surface.get(), CAIRO_MIME_TYPE_JPEG, bytes->data(), bytes->size(),
        [](void* data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, bytes);
    // cairo does not run the callback when attaching fails, so the vector is deleted here.
    if (status != CAIRO_STATUS_SUCCESS) {
        delete bytes;
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->surface = std::move(surface);
    impl->width = width;
    impl->height = height;
    return PageImage(std::move(impl));
}

std::optional<PageImage> PageImage::fromBitmap(Bitmap bitmap) {
    // Pixels are adopted only when the stride is exactly cairo's. At width 100 that is 400: a
    // stride of 416 is copied by fromARGB32, and 300 is refused there.
    if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.pixels ||
        bitmap.stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, bitmap.width)) {
        if (!bitmap.pixels) return std::nullopt;
        return fromARGB32(bitmap.width, bitmap.height, bitmap.stride, bitmap.pixels.get());
    }
    std::uint8_t* data = bitmap.pixels.get();
    cairo::SurfacePtr surface(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bitmap.width,
                                                                  bitmap.height, static_cast<int>(bitmap.stride)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    // The surface owns the pixels from here on and frees them with itself.
    static const cairo_user_data_key_t pixelsKey{};
    if (cairo_surface_set_user_data(surface.get(), &pixelsKey, data,
                                    [](void* p) { delete[] static_cast<std::uint8_t*>(p); }) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    // Released only once the callback is attached: until then a failed return leaves the bitmap to
    // free its pixels, and afterwards both would free them.
    bitmap.pixels.release();
    auto impl = std::make_shared<Impl>();
    impl->surface = std::move(surface);
    impl->width = bitmap.width;
    impl->height = bitmap.height;
    return PageImage(std::move(impl));
}

const std::uint8_t* PageImage::pixels() const {
    // Null for a JPEG image, whose A1 surface holds no picture; stride() then gives 0.
    if (cairo_image_surface_get_format(impl_->surface.get()) != CAIRO_FORMAT_ARGB32) return nullptr;
    return cairo_image_surface_get_data(impl_->surface.get());
}

std::ptrdiff_t PageImage::stride() const {
    if (pixels() == nullptr) return 0;
    return cairo_image_surface_get_stride(impl_->surface.get());
}

int PageImage::width() const { return impl_->width; }
int PageImage::height() const { return impl_->height; }

}  // namespace lumograph
