#include "vips/image_header.h"

#include "vips/picture_steps.h"
#include "vips/vips_runtime.h"

namespace lumograph::vips {
namespace {

std::optional<ImageHeader> headerFrom(VipsSource* source) {
    if (source == nullptr) return std::nullopt;
    // Loading from a source opens the header only; pixels would be decoded on first use,
    // which never comes. The loader is chosen by the data, never by the name.
    ImagePtr image(vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!image) return std::nullopt;

    ImageHeader header;
    header.width = vips_image_get_width(image.get());
    header.height = vips_image_get_height(image.get());
    int orientation = 0;
    if (vips_image_get_typeof(image.get(), VIPS_META_ORIENTATION) != 0 &&
        vips_image_get_int(image.get(), VIPS_META_ORIENTATION, &orientation) == 0) {
        header.orientation = orientation;
    }
    const void* data = nullptr;
    std::size_t length = 0;
    if (vips_image_get_typeof(image.get(), VIPS_META_EXIF_NAME) != 0 &&
        vips_image_get_blob(image.get(), VIPS_META_EXIF_NAME, &data, &length) == 0 && data != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        header.exif.assign(bytes, bytes + length);
    }
    return header;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(const std::filesystem::path& file) {
    SourcePtr source = openFileSource(file);
    return headerFrom(source.get());
}

std::optional<ImageHeader> readImageHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !vipsStarted()) return std::nullopt;
    // The source borrows the bytes; it and the image are released before returning.
    SourcePtr source(vips_source_new_from_memory(bytes.data(), bytes.size()));
    return headerFrom(source.get());
}

}  // namespace lumograph::vips
