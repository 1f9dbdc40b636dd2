/*
 * Draws a two-colour test photo with libvips, encodes it in the format chosen by the fixture's
 * suffix and writes the bytes to a file. Colour conversion and the orientation tag follow the
 * drawing, so both act on the finished picture. A failed libvips step or file write gives false.
 */
#include "support/photo_fixtures.h"

#include "vips/vips_runtime.h"

namespace lumograph::testing {

bool writePhoto(const std::filesystem::path& file, const PhotoFixture& fixture) {
    if (!vips::vipsStarted()) return false;
    VipsImage* made = nullptr;
    // Blue everywhere, red in the top-left quarter.
    if (vips_black(&made, fixture.width, fixture.height, "bands", 3, nullptr) != 0) return false;
    vips::ImagePtr black(made);
    const double blue[] = {0, 0, 255};
    // The input is all zeros, so 0 * a + b leaves b, (0, 0, 255), in each pixel.
    if (vips_linear(black.get(), &made, blue, blue, 3, "uchar", TRUE, nullptr) != 0) return false;
    vips::ImagePtr image(made);
    VipsImage* red = nullptr;
    const double redInk[] = {255, 0, 0};
    if (vips_copy(image.get(), &red, nullptr) != 0) return false;
    vips::ImagePtr painted(red);
    if (vips_draw_rect(painted.get(), const_cast<double*>(redInk), 3, 0, 0, fixture.width / 2, fixture.height / 2,
                       "fill", TRUE, nullptr) != 0) {
        return false;
    }
    VipsImage* tagged = nullptr;
    if (vips_copy(painted.get(), &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) != 0) return false;
    image.reset(tagged);
    if (fixture.displayP3) {
        VipsImage* p3 = nullptr;
        if (vips_icc_transform(image.get(), &p3, "p3", "input_profile", "srgb", "embedded", FALSE, nullptr) != 0) {
            return false;
        }
        image.reset(p3);
    }
    // Sets only the tag: the stored pixels are not turned, so red stays top-left in storage
    // whatever a viewer shows.
    if (fixture.orientation > 0) vips_image_set_int(image.get(), VIPS_META_ORIENTATION, fixture.orientation);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_image_write_to_buffer(image.get(), fixture.suffix.c_str(), &buffer, &length, "Q", 95, nullptr) != 0) {
        vips_error_clear();
        return false;
    }
    bool written = false;
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        written = std::fwrite(buffer, 1, length, out) == length;
        // fclose comes first so the file is closed even after a short write; buffered bytes may
        // fail only here.
        written = std::fclose(out) == 0 && written;
    }
    g_free(buffer);
    return written;
}

}  // namespace lumograph::testing
