/*
 * Builds JPEG test photos from a libvips pipeline and tells what size each one shows at. The index
 * of a photo decides everything about it: it is the seed of the picture, the number in the file
 * name and, through one shared test, whether the photo is tagged as turned. The list of paths and
 * the shown sizes therefore agree without either reading a file. Files already in the folder are
 * kept, so a later run makes only what is absent.
 */
#include "synthetic_photos.h"

#include <vips/vips.h>

#include <fmt/format.h>

#include <memory>

namespace lumograph::bench {
namespace {

constexpr int photoWidth = 4032;
constexpr int photoHeight = 3024;

// Every fifth photo is turned a quarter by its orientation tag.
bool turned(std::size_t index) { return index % 5 == 4; }

// Each libvips call hands back a reference the caller owns. An operation keeps its own references
// to its inputs, so intermediate images can be released here while later ones still depend on
// them.
struct Unref {
    void operator()(VipsImage* image) const {
        if (image != nullptr) g_object_unref(image);
    }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// A 4032 x 3024 picture: a coloured gradient with a sine texture and grain, different per seed.
Image makePhoto(int seed) {
    const int width = photoWidth;
    const int height = photoHeight;
    VipsImage* out = nullptr;
    if (vips_xyz(&out, width, height, nullptr) != 0) return nullptr;
    Image xy(out);
    VipsImage* xband = nullptr;
    VipsImage* yband = nullptr;
    vips_extract_band(xy.get(), &xband, 0, nullptr);
    vips_extract_band(xy.get(), &yband, 1, nullptr);
    Image x(xband), y(yband);

    // Gradient: each channel a different linear mix of x and y.
    auto channel = [&](double ax, double ay, double bias) -> Image {
        VipsImage* a = nullptr;
        VipsImage* b = nullptr;
        VipsImage* sum = nullptr;
        vips_linear1(x.get(), &a, ax, bias, nullptr);
        Image ia(a);
        vips_linear1(y.get(), &b, ay, 0, nullptr);
        Image ib(b);
        vips_add(ia.get(), ib.get(), &sum, nullptr);
        return Image(sum);
    };
    // Cycles through 0 to 6. Seed 8 gives s = 1, so red is 0.032x + 0.01y + 50, about 209 at the
    // bottom right corner.
    const double s = seed % 7;
    Image r = channel(0.03 + s * 0.002, 0.01, 40 + s * 10);
    Image g = channel(0.01, 0.04, 60);
    Image b = channel(0.02, 0.02 + s * 0.003, 80);

    // Texture: sin of a fine diagonal ramp, 25 levels deep.
    VipsImage* ramp = nullptr;
    VipsImage* sine = nullptr;
    VipsImage* texture = nullptr;
    VipsImage* xyAdd = nullptr;
    vips_add(x.get(), y.get(), &xyAdd, nullptr);
    Image ixy(xyAdd);
    // vips_sin takes degrees: at 7 degrees a pixel (seed 0) a wave repeats about every 51 pixels
    // along a row.
    vips_linear1(ixy.get(), &ramp, 7.0 + seed % 5, 0, nullptr);
    Image iramp(ramp);
    vips_sin(iramp.get(), &sine, nullptr);
    Image isine(sine);
    vips_linear1(isine.get(), &texture, 25, 0, nullptr);
    Image itexture(texture);

    VipsImage* noise = nullptr;
    vips_gaussnoise(&noise, width, height, "sigma", 18.0, "mean", 0.0, "seed", seed, nullptr);
    Image inoise(noise);

    VipsImage* bands[3] = {r.get(), g.get(), b.get()};
    VipsImage* joined = nullptr;
    if (vips_bandjoin(bands, &joined, 3, nullptr) != 0) return nullptr;
    Image colour(joined);
    VipsImage* detailed = nullptr;
    VipsImage* detail = nullptr;
    vips_add(itexture.get(), inoise.get(), &detail, nullptr);
    Image idetail(detail);
    // The detail has one band, which libvips adds to all three colour bands alike.
    vips_add(colour.get(), idetail.get(), &detailed, nullptr);
    Image idetailed(detailed);
    VipsImage* cast = nullptr;
    // Sums outside 0 to 255 are clipped here, not wrapped.
    if (vips_cast_uchar(idetailed.get(), &cast, nullptr) != 0) return nullptr;
    Image result(cast);
    VipsImage* srgb = nullptr;
    vips_copy(result.get(), &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    return Image(srgb);
}

}  // namespace

std::vector<std::filesystem::path> syntheticPhotos(const std::filesystem::path& folder, int count) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < count; ++i) {
        std::filesystem::path path = folder / fmt::format("photo-{:04}.jpg", i);
        paths.push_back(path);
        // Only the name is checked: after a change to makePhoto, old files stay until they are
        // deleted.
        if (std::filesystem::exists(path)) continue;
        Image photo = makePhoto(i);
        if (!photo) return {};
        if (turned(static_cast<std::size_t>(i))) vips_image_set_int(photo.get(), VIPS_META_ORIENTATION, 6);
        // Written under another name first, so an interrupted save is not taken for a finished
        // photo by the check above.
        const std::string temporary = path.string() + ".part";
        if (vips_jpegsave(photo.get(), temporary.c_str(), "Q", 90, nullptr) != 0) return {};
        std::filesystem::rename(temporary, path, error);
        if (error) return {};
    }
    return paths;
}

PixelSize syntheticShownSize(std::size_t index) {
    // The pixels are stored unrotated, so index 4 shows at 3024 x 4032.
    return turned(index) ? PixelSize{photoHeight, photoWidth} : PixelSize{photoWidth, photoHeight};
}

}  // namespace lumograph::bench
