#include "cairo/canvas.h"

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "cairo/glyph_masks.h"
#include "cairo/page_image_impl.h"
#include "icu/text_direction.h"
#include "lumograph/image/photo_images.h"
#include "lumograph/text/text_rules.h"

namespace lumograph::cairo {
namespace {

using ReportRenderer::Color;

// The families report text is set in; chosen here and nowhere else.
constexpr const char* textFamily = "Inter";

PangoWeight weightOf(Face face) {
    switch (face) {
        case Face::regular: return PANGO_WEIGHT_NORMAL;
        case Face::medium: return PANGO_WEIGHT_MEDIUM;
        case Face::bold: return PANGO_WEIGHT_BOLD;
    }
    return PANGO_WEIGHT_NORMAL;
}

// The font options every text is set with, on every target: unhinted outlines and
// advances, greyscale antialiasing. They override what the target brings: an image
// surface asks for hinted metrics, and fontconfig may ask for hinting or subpixel colour.
const cairo_font_options_t* textFontOptions() {
    static const cairo_font_options_t* options = [] {
        cairo_font_options_t* made = cairo_font_options_create();
        cairo_font_options_set_hint_style(made, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(made, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(made, CAIRO_ANTIALIAS_GRAY);
        return made;
    }();
    return options;
}

// One Pango context per thread, on the thread's own cairo font map.
PangoContext* threadContext() {
    thread_local std::unique_ptr<PangoContext, GObjectUnref> context = [] {
        PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_resolution(made, 72);
        pango_context_set_round_glyph_positions(made, FALSE);
        pango_cairo_context_set_font_options(made, textFontOptions());
        return std::unique_ptr<PangoContext, GObjectUnref>(made);
    }();
    return context.get();
}

// What hasPlainOutlines() found for each font face a thread drew with: finding it locks
// the face, which every thread shares, and would otherwise happen for every run drawn. It
// holds a reference on every face it keeps, so that no other face takes a kept face's
// address. One per thread.
class PlainOutlines {
public:
    PlainOutlines() = default;
    PlainOutlines(const PlainOutlines&) = delete;
    PlainOutlines& operator=(const PlainOutlines&) = delete;
    ~PlainOutlines() { clear(); }

    std::optional<bool> find(cairo_font_face_t* face) const {
        const auto found = answers_.find(face);
        return found != answers_.end() ? std::optional(found->second) : std::nullopt;
    }

    void keep(cairo_font_face_t* face, bool plain) {
        // A thread meets a few faces a family; one that met very many starts afresh.
        if (answers_.size() >= 64) clear();
        answers_.emplace(cairo_font_face_reference(face), plain);
    }

private:
    void clear() {
        for (const auto& [face, plain] : answers_) cairo_font_face_destroy(face);
        answers_.clear();
    }

    std::unordered_map<cairo_font_face_t*, bool> answers_;
};

// Whether the font's glyphs are outlines of one colour, which can be filled as paths.
// Colour glyphs (emoji) and bitmap fonts are not.
bool hasPlainOutlines(PangoFont* font) {
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (scaled == nullptr || cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return false;
    thread_local PlainOutlines known;
    cairo_font_face_t* fontFace = cairo_scaled_font_get_font_face(scaled);
    if (const std::optional<bool> plain = known.find(fontFace)) return *plain;
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    // Not kept: a font that failed says nothing of its face.
    if (face == nullptr) return false;
    const bool plain = FT_IS_SCALABLE(face) && !FT_HAS_COLOR(face);
    cairo_ft_scaled_font_unlock_face(scaled);
    known.keep(fontFace, plain);
    return plain;
}

// The foreground colour Pango gives a run: its colour and alpha attributes, else black.
void setRunColor(cairo_t* cr, const PangoItem& item) {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    for (GSList* node = item.analysis.extra_attrs; node != nullptr; node = node->next) {
        const auto* attribute = static_cast<const PangoAttribute*>(node->data);
        if (attribute->klass->type == PANGO_ATTR_FOREGROUND) {
            const PangoColor& color = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
            red = color.red / 65535.0;
            green = color.green / 65535.0;
            blue = color.blue / 65535.0;
        } else if (attribute->klass->type == PANGO_ATTR_FOREGROUND_ALPHA) {
            alpha = reinterpret_cast<const PangoAttrInt*>(attribute)->value / 65535.0;
        }
    }
    cairo_set_source_rgba(cr, red, green, blue, alpha);
}

guint16 channel(double component) {
    return static_cast<guint16>(std::lround(std::clamp(component, 0.0, 1.0) * 65535.0));
}

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// The text as Pango is given it: every line break (CR LF, CR, LF, U+2028 and the others
// of text::lines) becomes `lineBreak`, and other control characters (C0 but the tab, DEL
// and C1), which Pango would show as boxes, are left out.
std::string printable(std::string_view text, char lineBreak) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (std::string_view line : text::lines(text)) {
        if (!first) out.push_back(lineBreak);
        first = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
            // C1 controls: U+0080...U+009F, "\xC2\x80"..."\xC2\x9F" in UTF-8.
            if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F &&
                static_cast<unsigned char>(line[i + 1]) >= 0x80) {
                ++i;
                continue;
            }
            out.push_back(line[i]);
        }
    }
    return out;
}

constexpr double toPoints(int pangoUnits) { return static_cast<double>(pangoUnits) / PANGO_SCALE; }

// The start of a run that a line `width` points wide can show, with "…" for what is left
// out; the run's text as it is when it is short. No character that shows is taken to be
// narrower than a tenth of the font size, four UTF-8 bytes each. The cut falls after a
// character, and in right-to-left text after a strongly directed one, so that what shows
// is ordered as in the whole text.
std::string_view lineStart(std::string_view text, double width, double fontSize, std::string& storage) {
    const double characters = width / (0.1 * std::max(fontSize, 1.0)) + 8;
    const auto most = static_cast<std::size_t>(std::min(4 * characters, 1e9));
    if (text.size() <= most) return text;
    std::size_t cut = most;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    if (unicode::hasRightToLeft(text.substr(0, cut))) {
        const std::size_t strong = unicode::afterStrongCharacter(text.substr(0, 2 * most), most);
        if (strong < 2 * most) cut = strong;
    }
    if (cut >= text.size()) return text;
    storage.assign(text.substr(0, cut));
    storage += "\u2026";
    return storage;
}

// The surface that paints the image on `target`. A PDF takes a JPEG image's bytes; any
// other target needs pixels, decoded from the JPEG on the first such draw. Null when the
// JPEG does not decode to the image's size.
cairo_surface_t* paintableSurface(const PageImage::Impl& image, cairo_surface_t* target) {
    const unsigned char* jpeg = nullptr;
    unsigned long length = 0;
    cairo_surface_get_mime_data(image.surface.get(), CAIRO_MIME_TYPE_JPEG, &jpeg, &length);
    if (jpeg == nullptr || length == 0 || cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF) {
        return image.surface.get();
    }
    std::call_once(image.decodeOnce, [&] {
        std::optional<Bitmap> bitmap = PhotoImages::image(std::span<const std::uint8_t>(jpeg, length));
        if (!bitmap || bitmap->width != image.width || bitmap->height != image.height) return;
        SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap->width, bitmap->height));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
        cairo_surface_flush(surface.get());
        std::uint8_t* to = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int row = 0; row < bitmap->height; ++row) {
            std::memcpy(to + static_cast<std::ptrdiff_t>(row) * stride, bitmap->pixels.get() + row * bitmap->stride,
                        static_cast<std::size_t>(bitmap->width) * 4);
        }
        cairo_surface_mark_dirty(surface.get());
        image.decoded = std::move(surface);
    });
    return image.decoded.get();
}

}  // namespace

Canvas::Canvas(cairo_t* context, Size pageSize) : cr_(context) {
    cairo_save(cr_);
    cairo_set_font_options(cr_, textFontOptions());
    cairo_translate(cr_, 0, pageSize.height);
    cairo_scale(cr_, 1, -1);
}

Canvas::~Canvas() { cairo_restore(cr_); }

void Canvas::save() { cairo_save(cr_); }
void Canvas::restore() { cairo_restore(cr_); }

void Canvas::fillRect(const Rect& rect, const Color& color) {
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Canvas::fillRoundedRect(const Rect& rect, double radius, const Color& color) {
    radius = std::min({radius, rect.width / 2, rect.height / 2});
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_new_sub_path(cr_);
    const double pi = std::numbers::pi;
    cairo_arc(cr_, rect.maxX() - radius, rect.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr_, rect.minX() + radius, rect.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr_, rect.minX() + radius, rect.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_arc(cr_, rect.maxX() - radius, rect.minY() + radius, radius, 3 * pi / 2, 2 * pi);
    cairo_close_path(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Canvas::strokeRect(const Rect& rect, const Color& color, double lineWidth) {
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Canvas::strokeLine(Point from, Point to, const Color& color, double lineWidth) {
    cairo_save(cr_);
    setColor(cr_, color);
    cairo_set_line_width(cr_, lineWidth);
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

bool Canvas::drawImage(const PageImage& image, const Rect& rect, int turns) {
    const PageImage::Impl& impl = image.impl();
    if (rect.width <= 0 || rect.height <= 0) return true;
    cairo_surface_t* source = paintableSurface(impl, cairo_get_target(cr_));
    if (source == nullptr) return false;
    turns = ((turns % 4) + 4) % 4;
    const bool odd = turns % 2 == 1;
    const double w = odd ? rect.height : rect.width;
    const double h = odd ? rect.width : rect.height;

    cairo_save(cr_);
    cairo_translate(cr_, rect.midX(), rect.midY());
    // In this y-up space a negative angle turns clockwise as seen on the page.
    cairo_rotate(cr_, -turns * std::numbers::pi / 2);
    // Image rows run top to bottom: put row 0 at the top edge of the target.
    cairo_translate(cr_, -w / 2, h / 2);
    cairo_scale(cr_, w / impl.width, -h / impl.height);
    cairo_set_source_surface(cr_, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // Clip and paint (no padding, no fill path): the PDF backend then places the image
    // itself, and a JPEG image goes into the file as its own bytes.
    cairo_rectangle(cr_, 0, 0, impl.width, impl.height);
    cairo_clip(cr_);
    cairo_paint(cr_);
    cairo_restore(cr_);
    return true;
}

LayoutPtr Canvas::makeLayout(const std::vector<TextRun>& runs, bool singleLine) {
    PangoContext* context = threadContext();
    pango_cairo_update_context(cr_, context);
    LayoutPtr layout(pango_layout_new(context));

    std::string text;
    AttrListPtr attributes(pango_attr_list_new());
    for (const TextRun& run : runs) {
        std::string piece = printable(run.text, singleLine ? ' ' : '\n');
        auto start = static_cast<guint>(text.size());
        text += piece;
        auto end = static_cast<guint>(text.size());

        FontDescriptionPtr font(pango_font_description_new());
        pango_font_description_set_family(font.get(), textFamily);
        pango_font_description_set_weight(font.get(), weightOf(run.face));
        pango_font_description_set_absolute_size(font.get(), run.size * PANGO_SCALE);
        PangoAttribute* fontAttribute = pango_attr_font_desc_new(font.get());
        fontAttribute->start_index = start;
        fontAttribute->end_index = end;
        pango_attr_list_insert(attributes.get(), fontAttribute);

        PangoAttribute* colorAttribute =
            pango_attr_foreground_new(channel(run.color.red), channel(run.color.green), channel(run.color.blue));
        colorAttribute->start_index = start;
        colorAttribute->end_index = end;
        pango_attr_list_insert(attributes.get(), colorAttribute);
        PangoAttribute* alphaAttribute = pango_attr_foreground_alpha_new(channel(run.color.alpha));
        alphaAttribute->start_index = start;
        alphaAttribute->end_index = end;
        pango_attr_list_insert(attributes.get(), alphaAttribute);
    }
    // Text is set as given, never parsed as markup.
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    textBytesLaidOut_ += text.size();
    pango_layout_set_attributes(layout.get(), attributes.get());
    if (!runs.empty()) {
        // The fallback font of the layout (used for the "…" of a cut line) is the first run's.
        FontDescriptionPtr font(pango_font_description_new());
        pango_font_description_set_family(font.get(), textFamily);
        pango_font_description_set_weight(font.get(), weightOf(runs.front().face));
        pango_font_description_set_absolute_size(font.get(), runs.front().size * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), font.get());
    }
    pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
    if (singleLine) pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    return layout;
}

double Canvas::lineWidth(const std::vector<TextRun>& runs) {
    LayoutPtr layout = makeLayout(runs, true);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return toPoints(logical.width);
}

void Canvas::drawLine(const std::vector<TextRun>& runs, Point anchor, double width, ReportRenderer::Align align) {
    if (width <= 4) return;
    // A long text is laid out only as far as the line can show: Pango lays out and
    // ellipsizes the whole of what it is given.
    std::vector<std::string> storage(runs.size());
    std::vector<TextRun> shown = runs;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i].text = lineStart(shown[i].text, width, shown[i].size, storage[i]);
    }
    LayoutPtr layout = makeLayout(shown, true);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double natural = toPoints(logical.width);
    if (natural > width) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::floor(width * PANGO_SCALE)));
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    const double w = std::min(natural, width);
    double x = anchor.x;
    if (align == ReportRenderer::Align::right) x -= w;
    if (align == ReportRenderer::Align::center) x -= w / 2;

    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    if (line == nullptr) return;
    cairo_save(cr_);
    cairo_translate(cr_, x, anchor.y);
    cairo_scale(cr_, 1, -1);
    showLine(line, 0, 0);
    cairo_restore(cr_);
}

void Canvas::drawLine(std::string_view text, Face face, double size, const Color& color, Point anchor, double width,
                      ReportRenderer::Align align) {
    drawLine({TextRun{text, face, size, color}}, anchor, width, align);
}

void Canvas::showLine(PangoLayoutLine* line, double x, double baseline) {
    if (cairo_surface_get_type(cairo_get_target(cr_)) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_move_to(cr_, x, baseline);
        pango_cairo_show_layout_line(cr_, line);
        return;
    }
    // cairo's image backend puts every glyph it draws on a whole pixel ("Proper ty" at small
    // sizes), wherever Pango placed it: glyphs of plain outlines are drawn where Pango
    // placed them (GlyphMasks, else filled as outlines), as in the PDF.
    for (GSList* node = line->runs; node != nullptr; node = node->next) {
        auto* run = static_cast<PangoGlyphItem*>(node->data);
        PangoFont* font = run->item->analysis.font;
        setRunColor(cr_, *run->item);
        cairo_new_path(cr_);
        cairo_move_to(cr_, x, baseline);
        if (font != nullptr && hasPlainOutlines(font)) {
            if (!GlyphMasks::paint(cr_, font, run->glyphs, x, baseline)) {
                pango_cairo_glyph_string_path(cr_, font, run->glyphs);
                cairo_fill(cr_);
            }
        } else if (font != nullptr) {
            pango_cairo_show_glyph_string(cr_, font, run->glyphs);
        }
        x += toPoints(pango_glyph_string_get_width(run->glyphs));
    }
    cairo_new_path(cr_);
}

void Canvas::showLayoutLines(PangoLayout* layout, double left, double top, double maxHeight) {
    // Draws whole lines from the top while their bottom stays within maxHeight.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        if (toPoints(logical.y + logical.height) > maxHeight + 1e-6) break;
        const double baseline = toPoints(pango_layout_iter_get_baseline(iter));
        cairo_save(cr_);
        cairo_translate(cr_, left, top);
        cairo_scale(cr_, 1, -1);
        showLine(pango_layout_iter_get_line_readonly(iter), toPoints(logical.x), baseline);
        cairo_restore(cr_);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

void Canvas::drawFitted(std::string_view text, Face face, double size, double minimumSize, const Color& color,
                        const Rect& rect, bool fromBottom) {
    if (rect.width <= 4 || rect.height <= 4) return;
    // A long text is laid out only as far as the box can show: Pango's cost grows faster
    // than the length of a paragraph, and the lines of a cut text are those of the whole
    // text but for the last few, which never show.
    const std::string all = printable(text, '\n');
    const bool rightToLeft = unicode::hasRightToLeft(all);
    // The end of a prefix of at least `bytes` bytes: a character's end, and where
    // right-to-left text is about, one that keeps the order of what comes before.
    auto cutAfter = [&](std::size_t bytes) {
        if (bytes >= all.size()) return all.size();
        if (rightToLeft) return unicode::afterStrongCharacter(all, bytes);
        while (bytes < all.size() && (static_cast<unsigned char>(all[bytes]) & 0xC0) == 0x80) ++bytes;
        return bytes;
    };
    constexpr int untrustedLines = 3;
    // Lines whose bottom is below this may be drawn.
    const double drawLimit = rect.height + 1 + 1e-6;

    // The layout at `fontSize` and the height the whole text needs; for a cut text, a
    // height that is known to be exceeded and is beyond what can be drawn.
    auto measured = [&](double fontSize, LayoutPtr& layout) {
        const double lines = rect.height / fontSize + untrustedLines + 2;
        const double perLine = rect.width / (0.25 * fontSize) + 2;
        std::size_t bytes = static_cast<std::size_t>(std::min(2.0 * lines * perLine, 1e9));
        for (;;) {
            const std::size_t cut = cutAfter(bytes);
            layout = makeLayout({TextRun{std::string_view(all).substr(0, cut), face, fontSize, color}}, false);
            pango_layout_set_width(layout.get(), static_cast<int>(std::floor(rect.width * PANGO_SCALE)));
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
            if (cut == all.size()) {
                PangoRectangle logical;
                pango_layout_get_extents(layout.get(), nullptr, &logical);
                return toPoints(logical.height);
            }
            const int trusted = pango_layout_get_line_count(layout.get()) - untrustedLines;
            if (trusted > 0) {
                PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
                for (int line = 1; line < trusted; ++line) pango_layout_iter_next_line(iter);
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                pango_layout_iter_free(iter);
                const double bottom = toPoints(logical.y + logical.height);
                if (bottom > drawLimit) return bottom;
            }
            bytes = std::max<std::size_t>(cut, 1) * 2;
        }
    };
    LayoutPtr layout;
    double needed = measured(size, layout);
    while (needed > rect.height && size > minimumSize) {
        size = std::max(size * 0.92, minimumSize);
        needed = measured(size, layout);
    }
    const double h = std::min(rect.height, needed);
    // The frame is h + 1 high: hanging from the top, or standing on the bottom edge.
    const double top = fromBottom ? rect.minY() + h + 1 : rect.maxY();
    showLayoutLines(layout.get(), rect.minX(), top, h + 1);
}

}  // namespace lumograph::cairo
