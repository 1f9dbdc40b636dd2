#include "cairo/glyph_masks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumograph::cairo::GlyphMasks {
namespace {

// Offsets across a glyph is kept at, a pixel apart divided evenly.
constexpr int phases = 8;
// The masks a thread keeps before it starts afresh.
constexpr std::size_t budgetBytes = 4u << 20;

// A glyph's coverage at one offset; its first pixel `left` and `top` pixels from the
// pixel of the glyph's origin.
struct Mask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // width x height, row after row
    // A glyph too large to keep as a mask, or one cairo could not fill: its run is drawn
    // by cairo instead.
    bool failed = false;
};

struct Key {
    const cairo_scaled_font_t* font;
    unsigned long glyph;
    int phase;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const {
        const std::size_t h = std::hash<const void*>()(key.font) * 31 + std::hash<unsigned long>()(key.glyph);
        return h * phases + static_cast<std::size_t>(key.phase);
    }
};

// A thread's masks, and a reference on every font they were made from, so that no other
// font takes a kept font's address while its masks are kept.
struct Cache {
    std::unordered_map<Key, Mask, KeyHash> masks;
    std::unordered_set<cairo_scaled_font_t*> fonts;
    std::size_t bytes = 0;

    Cache() = default;
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    ~Cache() { clear(); }

    void clear() {
        masks.clear();
        for (cairo_scaled_font_t* font : fonts) cairo_scaled_font_destroy(font);
        fonts.clear();
        bytes = 0;
    }
};

Cache& threadCache() {
    thread_local Cache cache;
    return cache;
}

Mask failedMask() {
    Mask mask;
    mask.failed = true;
    return mask;
}

// The glyph filled from its outline, its origin `phase` eighths of a pixel right of a
// pixel's corner. `font` is in device pixels: its transformation only scales.
Mask render(cairo_scaled_font_t* font, unsigned long glyph, int phase) {
    cairo_matrix_t scale;
    cairo_scaled_font_get_ctm(font, &scale);
    cairo_glyph_t one{glyph, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, &one, 1, &extents);
    Mask mask;
    if (!(extents.width > 0) || !(extents.height > 0)) return mask;
    // The ink in pixels, with a pixel to spare on every side for the offset and the
    // antialiasing.
    const double left = extents.x_bearing * scale.xx;
    const double top = extents.y_bearing * scale.yy;
    mask.left = static_cast<int>(std::floor(left)) - 1;
    mask.top = static_cast<int>(std::floor(top)) - 1;
    mask.width = static_cast<int>(std::ceil(left + extents.width * scale.xx)) + 2 - mask.left;
    mask.height = static_cast<int>(std::ceil(top + extents.height * scale.yy)) + 1 - mask.top;
    if (mask.width <= 0 || mask.height <= 0 || mask.width > 4096 || mask.height > 4096) return failedMask();

    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height));
    ContextPtr context(cairo_create(surface.get()));
    cairo_translate(context.get(), -mask.left + static_cast<double>(phase) / phases, -mask.top);
    cairo_transform(context.get(), &scale);
    cairo_set_scaled_font(context.get(), font);
    cairo_glyph_path(context.get(), &one, 1);
    cairo_fill(context.get());
    context.reset();
    cairo_surface_flush(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return failedMask();
    const std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    mask.coverage.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    for (int row = 0; row < mask.height; ++row) {
        std::copy_n(data + static_cast<std::ptrdiff_t>(row) * stride, mask.width,
                    mask.coverage.begin() + static_cast<std::ptrdiff_t>(row) * mask.width);
    }
    return mask;
}

const Mask& lookup(Cache& cache, cairo_scaled_font_t* font, unsigned long glyph, int phase) {
    const Key key{font, glyph, phase};
    if (auto found = cache.masks.find(key); found != cache.masks.end()) return found->second;
    if (cache.fonts.insert(font).second) cairo_scaled_font_reference(font);
    Mask& made = cache.masks[key] = render(font, glyph, phase);
    cache.bytes += made.coverage.size() + sizeof(Mask) + sizeof(Key);
    return made;
}

// A glyph's mask and the device pixel of its first pixel.
struct Placed {
    const Mask* mask;
    long x;
    long y;
};

}  // namespace

bool paint(cairo_t* cr, PangoFont* font, const PangoGlyphString* glyphs, double x, double baseline) {
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (matrix.xy != 0 || matrix.yx != 0 || !(matrix.xx > 0) || !(matrix.yy > 0)) return false;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        if ((glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) return false;
    }
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double offsetX = 0;
    double offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (offsetX != 0 || offsetY != 0) return false;

    Cache& cache = threadCache();
    // Masks are dropped only between runs: a run holds on to the ones it places.
    if (cache.bytes > budgetBytes) cache.clear();

    cairo_save(cr);
    // The font as cairo would draw it here: the same face, size and options, at this scale.
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_restore(cr);
        return false;
    }

    std::vector<Placed> placed;
    placed.reserve(static_cast<std::size_t>(glyphs->num_glyphs));
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
    int pen = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = glyphs->glyphs[i];
        const double ux = x + static_cast<double>(pen + info.geometry.x_offset) / PANGO_SCALE;
        const double uy = baseline + static_cast<double>(info.geometry.y_offset) / PANGO_SCALE;
        pen += info.geometry.width;
        if (info.glyph == PANGO_GLYPH_EMPTY) continue;
        const double deviceX = matrix.xx * ux + matrix.x0;
        const double deviceY = matrix.yy * uy + matrix.y0;
        if (!(std::abs(deviceX) < 1e7) || !(std::abs(deviceY) < 1e7)) continue;
        const long eighths = std::lround(deviceX * phases);
        const long pixelX = static_cast<long>(std::floor(static_cast<double>(eighths) / phases));
        const int phase = static_cast<int>(eighths - pixelX * phases);
        const Mask& mask = lookup(cache, scaled, info.glyph, phase);
        if (mask.failed) {
            cairo_restore(cr);
            return false;
        }
        if (mask.coverage.empty()) continue;
        const Placed glyph{&mask, pixelX + mask.left, std::lround(deviceY) + mask.top};
        if (placed.empty()) {
            left = glyph.x;
            top = glyph.y;
            right = glyph.x + mask.width;
            bottom = glyph.y + mask.height;
        } else {
            left = std::min(left, glyph.x);
            top = std::min(top, glyph.y);
            right = std::max(right, glyph.x + mask.width);
            bottom = std::max(bottom, glyph.y + mask.height);
        }
        placed.push_back(glyph);
    }
    // Only what lands on the surface is gathered.
    left = std::max(left, 0L);
    top = std::max(top, 0L);
    right = std::min(right, static_cast<long>(cairo_image_surface_get_width(target)));
    bottom = std::min(bottom, static_cast<long>(cairo_image_surface_get_height(target)));
    if (placed.empty() || right <= left || bottom <= top) {
        cairo_restore(cr);
        return true;
    }

    const int width = static_cast<int>(right - left);
    const int height = static_cast<int>(bottom - top);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    for (const Placed& glyph : placed) {
        const Mask& mask = *glyph.mask;
        const long fromX = std::max(glyph.x, left);
        const long toX = std::min(glyph.x + mask.width, right);
        for (long y = std::max(glyph.y, top); y < std::min(glyph.y + mask.height, bottom); ++y) {
            const std::uint8_t* from = &mask.coverage[static_cast<std::size_t>((y - glyph.y) * mask.width + (fromX - glyph.x))];
            std::uint8_t* to = &coverage[static_cast<std::size_t>((y - top) * stride + (fromX - left))];
            for (long i = 0; i < toX - fromX; ++i) to[i] = static_cast<std::uint8_t>(std::min(255, to[i] + from[i]));
        }
    }
    {
        SurfacePtr gathered(cairo_image_surface_create_for_data(coverage.data(), CAIRO_FORMAT_A8, width, height, stride));
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, gathered.get(), static_cast<double>(left), static_cast<double>(top));
        cairo_surface_finish(gathered.get());
    }
    cairo_restore(cr);
    return true;
}

}  // namespace lumograph::cairo::GlyphMasks
