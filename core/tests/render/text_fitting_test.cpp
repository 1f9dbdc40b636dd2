#include <gtest/gtest.h>

#include <string>

#include "cairo/canvas.h"
#include "render/page_drawing.h"

namespace lumograph {
namespace {

using cairo::Canvas;
using cairo::Face;

struct Drawn {
    std::vector<std::uint8_t> pixels;
    std::size_t laidOut = 0;
};

// A text fitted into a caption-sized box on a white bitmap.
Drawn fitted(std::string_view text, const Rect& box, double size, double minimumSize, bool fromBottom) {
    const Size page{300, 200};
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200));
    cairo::ContextPtr context(cairo_create(surface.get()));
    Drawn result;
    {
        Canvas canvas(context.get(), page);
        canvas.fillRect({0, 0, page.width, page.height}, ReportRenderer::white);
        canvas.drawFitted(text, Face::regular, size, minimumSize, ReportRenderer::ink, box, fromBottom);
        result.laidOut = canvas.textBytesLaidOut();
    }
    cairo_surface_flush(surface.get());
    const std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    result.pixels.assign(data, data + cairo_image_surface_get_stride(surface.get()) * 200);
    return result;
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

}  // namespace
}  // namespace lumograph
