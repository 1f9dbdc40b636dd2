#pragma once

#include <string_view>
#include <vector>

#include "cairo/cairo_handles.h"
#include "lumograph/geometry/point.h"
#include "lumograph/geometry/rect.h"
#include "lumograph/geometry/size.h"
#include "lumograph/render/page_image.h"
#include "lumograph/render/report_renderer.h"

namespace lumograph::cairo {

// The three faces report pages use.
enum class Face { regular, medium, bold };

// A run of text in one face, size and colour.
struct TextRun {
    std::string_view text;
    Face face = Face::regular;
    double size = 10;
    ReportRenderer::Color color;
};

// Drawing on a cairo context in page space: PDF points, origin at the bottom left, y up.
// The page is flipped once here; text and images are turned upright where they are drawn.
// Text is set by Pango at 72 dpi (a 12-point font is 12 points), without hinting and
// without rounding glyph positions, whatever font options the target or fontconfig bring,
// so PDF pages and bitmaps set text alike. A PDF gets real text; a bitmap gets the glyphs
// where Pango placed them (GlyphMasks).
//
// Threads: a Canvas belongs to the thread that made it. Pango contexts are per thread.
class Canvas {
public:
    // `context` is owned by the caller; its current transformation maps page points to
    // the target (identity for a PDF page, a scale for a bitmap).
    Canvas(cairo_t* context, Size pageSize);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    void save();
    void restore();

    void fillRect(const Rect& rect, const ReportRenderer::Color& color);
    void fillRoundedRect(const Rect& rect, double radius, const ReportRenderer::Color& color);
    void strokeRect(const Rect& rect, const ReportRenderer::Color& color, double lineWidth);
    void strokeLine(Point from, Point to, const ReportRenderer::Color& color, double lineWidth);

    // Draws the image stretched into `rect`, turned `turns` quarter turns clockwise about
    // the rectangle's centre (for odd turns the unturned image fills the rectangle with
    // width and height exchanged), with high-quality interpolation. A JPEG image goes
    // into a PDF as its bytes and is decoded for any other target; false, with nothing
    // drawn, when it does not decode.
    bool drawImage(const PageImage& image, const Rect& rect, int turns);

    // The typographic width of one line of text.
    double lineWidth(const std::vector<TextRun>& runs);

    // One line with its baseline at `anchor`: every line break (CR LF, CR, LF, U+2028,
    // ...) becomes a space and other control characters draw nothing; nothing when the
    // width is 4 points or less; a line wider than `width` is cut at its end with "…" in
    // the first run's style. `align` places the line's start at, before or around anchor.x.
    void drawLine(const std::vector<TextRun>& runs, Point anchor, double width, ReportRenderer::Align align);
    void drawLine(std::string_view text, Face face, double size, const ReportRenderer::Color& color, Point anchor,
                  double width, ReportRenderer::Align align);

    // Wrapped text (every line break breaks the line; other control characters draw
    // nothing) shrunk by 8% steps from `size` down to
    // `minimumSize` until it fits `rect`. The block hangs from the top of the rectangle,
    // or stands on its bottom with `fromBottom`; lines that still do not fit are not drawn.
    // Only about as much text as the rectangle can show is laid out, so the cost follows
    // the rectangle, not the length of the text.
    void drawFitted(std::string_view text, Face face, double size, double minimumSize,
                    const ReportRenderer::Color& color, const Rect& rect, bool fromBottom = false);

    // The bytes of text laid out by Pango on this canvas so far: the cost of its text
    // drawing, which follows what fits in the boxes, not the length of the texts.
    std::size_t textBytesLaidOut() const { return textBytesLaidOut_; }

private:
    LayoutPtr makeLayout(const std::vector<TextRun>& runs, bool singleLine);
    void showLayoutLines(PangoLayout* layout, double left, double top, double maxHeight);
    // One laid-out line with its start at (x, baseline) in the current, y-down space.
    void showLine(PangoLayoutLine* line, double x, double baseline);

    cairo_t* cr_;
    std::size_t textBytesLaidOut_ = 0;
};

}  // namespace lumograph::cairo
