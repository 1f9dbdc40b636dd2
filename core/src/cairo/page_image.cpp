#include "lumograph/render/page_image.h"

#include <cstring>

#include "cairo/page_image_impl.h"

namespace lumograph {

std::optional<PageImage> PageImage::fromARGB32(int width, int height, std::ptrdiff_t stride,
                                               const std::uint8_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr || stride < static_cast<std::ptrdiff_t>(width) * 4) {
        return std::nullopt;
    }
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cairo_surface_flush(surface.get());
    std::uint8_t* target = cairo_image_surface_get_data(surface.get());
    const int targetStride = cairo_image_surface_get_stride(surface.get());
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
    // An opaque surface of the JPEG's size: the PDF backend embeds the mime data in its
    // place. Its pixels are never touched, so the kernel never backs them with memory.
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    auto* bytes = new std::vector<std::uint8_t>(std::move(jpeg));
    cairo_status_t status = cairo_surface_set_mime_data(
        surface.get(), CAIRO_MIME_TYPE_JPEG, bytes->data(), bytes->size(),
        [](void* data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, bytes);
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

int PageImage::width() const { return impl_->width; }
int PageImage::height() const { return impl_->height; }

}  // namespace lumograph
