#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cairo/canvas.h"
#include "render/page_drawing.h"

namespace lumograph {
namespace {

using cairo::Canvas;
using cairo::Face;
using cairo::TextRun;

struct Drawn {
    std::vector<std::uint8_t> pixels;
    std::size_t laidOut = 0;
};

// What `draw` draws on a white bitmap.
Drawn drawn(const std::function<void(Canvas&)>& draw) {
    const Size page{300, 200};
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200));
    cairo::ContextPtr context(cairo_create(surface.get()));
    Drawn result;
    {
        Canvas canvas(context.get(), page);
        canvas.fillRect({0, 0, page.width, page.height}, ReportRenderer::white);
        draw(canvas);
        result.laidOut = canvas.textBytesLaidOut();
    }
    cairo_surface_flush(surface.get());
    const std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    result.pixels.assign(data, data + cairo_image_surface_get_stride(surface.get()) * 200);
    return result;
}

// A text fitted into a caption-sized box.
Drawn fitted(std::string_view text, const Rect& box, double size, double minimumSize, bool fromBottom) {
    return drawn([&](Canvas& canvas) {
        canvas.drawFitted(text, Face::regular, size, minimumSize, ReportRenderer::ink, box, fromBottom);
    });
}

// A text on one line, cut with "…" where it is wider, after a short run.
Drawn line(std::string_view text, double width) {
    return drawn([&](Canvas& canvas) {
        canvas.drawLine({TextRun{"Title: ", Face::bold, 9, ReportRenderer::ink},
                         TextRun{text, Face::regular, 9, ReportRenderer::ink}},
                        {10, 100}, width, ReportRenderer::Align::left);
    });
}

std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

// Fitting a text that does not fit lays out only about what the box can show: the work
// stays the same however long the text, and what is drawn is the same.
TEST(TextFitting, CostFollowsTheBoxNotTheText) {
    const Rect caption{10, 10, 250, 40};
    const Rect title{10, 60, 280, 84};
    for (std::string_view piece : {"x", "word ", "Wörter und 12,50 € ", "שלום עולם 123 ", "\u0915\u094D\u0937 "}) {
        const Drawn shorter = fitted(repeated(piece, 20'000), caption, 9.5, 6.5, false);
        const Drawn longer = fitted(repeated(piece, 40'000), caption, 9.5, 6.5, false);
        EXPECT_EQ(shorter.laidOut, longer.laidOut) << piece;
        EXPECT_TRUE(shorter.pixels == longer.pixels) << piece;

        const Drawn shortTitle = fitted(repeated(piece, 20'000), title, 30, 8, true);
        const Drawn longTitle = fitted(repeated(piece, 40'000), title, 30, 8, true);
        EXPECT_EQ(shortTitle.laidOut, longTitle.laidOut) << piece;
        EXPECT_TRUE(shortTitle.pixels == longTitle.pixels) << piece;
    }
}

// A line of a long text lays out only about what the line can show: the work stays the
// same however long the text, and what is drawn is the same. A short text is laid out
// whole.
TEST(TextFitting, ALineCostsWhatItShows) {
    for (std::string_view piece :
         {"x", "word ", "Wörter und 12,50 € ", "שלום עולם 123 ", "\u0915\u094D\u0937 ", "a\nb "}) {
        for (double width : {40.0, 280.0}) {
            const Drawn shorter = line(repeated(piece, 20'000), width);
            const Drawn longer = line(repeated(piece, 40'000), width);
            EXPECT_EQ(shorter.laidOut, longer.laidOut) << piece;
            EXPECT_LT(shorter.laidOut, 20'000u) << piece;
            EXPECT_TRUE(shorter.pixels == longer.pixels) << piece;
        }
    }
    EXPECT_EQ(line(repeated("word ", 200), 280).laidOut, std::string_view("Title: ").size() + 200);
}

}  // namespace
}  // namespace lumograph
