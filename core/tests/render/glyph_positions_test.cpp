#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "base/replacement_file.h"
#include "cairo/canvas.h"
#include "cairo/pdf_document.h"
#include "render/page_drawing.h"
#include "support/programs.h"
#include "support/scratch_files.h"

namespace lumograph {
namespace {

using cairo::Canvas;
using cairo::Face;

// A line of one narrow upright glyph: each "l" is a stem whose middle marks where the
// glyph was placed.
constexpr std::string_view stems = "llllllllllllllllllll";
constexpr Size page{200, 30};
constexpr Point baseline{10, 10};
constexpr double fontSize = 16;

void drawStems(cairo_t* context) {
    Canvas canvas(context, page);
    canvas.fillRect({0, 0, page.width, page.height}, ReportRenderer::white);
    canvas.drawLine(stems, Face::regular, fontSize, ReportRenderer::ink, baseline, page.width - 20,
                    ReportRenderer::Align::left);
}

// The ink of each pixel column of a grey image, 0 for white.
using Columns = std::vector<double>;

// The middles of the stems, in columns from the left edge, each the ink-weighted mean of a
// run of inked columns.
std::vector<double> stemMiddles(const Columns& ink) {
    std::vector<double> middles;
    double sum = 0;
    double weighted = 0;
    for (std::size_t x = 0; x <= ink.size(); ++x) {
        const double value = x < ink.size() ? ink[x] : 0;
        if (value > 1e-3) {
            sum += value;
            weighted += value * (static_cast<double>(x) + 0.5);
        } else if (sum > 0) {
            middles.push_back(weighted / sum);
            sum = weighted = 0;
        }
    }
    return middles;
}

// The line drawn by a page bitmap's code at `scale` pixels per point.
Columns bitmapColumns(double scale) {
    const int width = static_cast<int>(std::lround(page.width * scale));
    const int height = static_cast<int>(std::lround(page.height * scale));
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo::ContextPtr context(cairo_create(surface.get()));
    cairo_scale(context.get(), scale, scale);
    drawStems(context.get());
    context.reset();
    cairo_surface_flush(surface.get());
    const std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    Columns ink(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
            ink[static_cast<std::size_t>(x)] += (255 - (pixel & 0xFF)) / 255.0;
        }
    }
    return ink;
}

// The line drawn into a PDF, rasterised by pdftoppm at `dpi`; empty when that fails.
Columns pdfColumns(int dpi) {
    testing::TemporaryDirectory dir;
    std::optional<ReplacementFile> file = ReplacementFile::create(dir / "line.pdf");
    if (!file) return {};
    {
        std::unique_ptr<cairo::PdfDocument> document = cairo::PdfDocument::create(*file, page, {"t", "a", "c"});
        if (!document) return {};
        drawStems(document->context());
        document->endPage();
        if (!document->finish()) return {};
    }
    if (file->finish() || file->replaceDestination()) return {};
    const std::optional<std::string> pgm =
        testing::runProgram({"pdftoppm", "-gray", "-r", std::to_string(dpi), (dir / "line.pdf").string()});
    if (!pgm) return {};
    std::istringstream in(*pgm);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P5" || width <= 0 || height <= 0 || maxValue != 255) return {};
    std::string pixels(static_cast<std::size_t>(width) * height, '\0');
    in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    Columns ink(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ink[static_cast<std::size_t>(x)] +=
                (255 - static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x])) / 255.0;
        }
    }
    return ink;
}

// A page bitmap sets its letters where the PDF does: snapping glyphs to whole pixels, by
// hinted advances or by the image backend's glyph cache, spaces letters unevenly
// ("Proper ty") where the PDF does not. The PDF is read finely (sixteen pixels for each of
// the bitmap's); at 1x and 2x every advance from stem to stem agrees within 0.3 pixel
// (snapped glyphs are off by up to a pixel), and the line starts where the PDF's does.
TEST(GlyphPositions, BitmapSetsTextWhereThePdfDoes) {
    constexpr int fine = 16;
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const std::vector<double> drawn = stemMiddles(bitmapColumns(scale));
        const Columns pdf = pdfColumns(static_cast<int>(72 * scale * fine));
        ASSERT_FALSE(pdf.empty());
        std::vector<double> printed = stemMiddles(pdf);
        for (double& x : printed) x /= fine;
        ASSERT_EQ(drawn.size(), stems.size());
        ASSERT_EQ(printed.size(), stems.size());
        for (std::size_t i = 1; i < stems.size(); ++i) {
            EXPECT_NEAR(drawn[i] - drawn[i - 1], printed[i] - printed[i - 1], 0.3) << "advance " << i;
        }
        // And the line starts where the PDF's does.
        EXPECT_NEAR(drawn[0], printed[0], 0.2);
    }
}

// Each run of a line keeps its own colour and opacity in a bitmap, and a line that starts
// left of the bitmap draws what falls on it.
TEST(GlyphPositions, RunsKeepTheirColoursInABitmap) {
    const ReportRenderer::Color red{1, 0, 0, 1};
    const ReportRenderer::Color faintBlue{0, 0, 1, 0.5};
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 60));
    cairo::ContextPtr context(cairo_create(surface.get()));
    cairo_scale(context.get(), 2, 2);
    {
        Canvas canvas(context.get(), page);
        canvas.fillRect({0, 0, page.width, page.height}, ReportRenderer::white);
        canvas.drawLine({cairo::TextRun{"IIIIIIII", Face::bold, fontSize, red},
                         cairo::TextRun{"IIIIIIII", Face::bold, fontSize, faintBlue}},
                        {-20, 10}, 400, ReportRenderer::Align::left);
    }
    context.reset();
    cairo_surface_flush(surface.get());
    const std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    int reds = 0;
    int blues = 0;
    int strongBlues = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 400; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
            const int r = static_cast<int>((pixel >> 16) & 0xFF);
            const int g = static_cast<int>((pixel >> 8) & 0xFF);
            const int b = static_cast<int>(pixel & 0xFF);
            if (r > 240 && g < 15 && b < 15) ++reds;
            if (b > 240 && r > 100 && r < 155 && g > 100 && g < 155) ++blues;
            if (b > 240 && r < 15) ++strongBlues;
            // Nothing but the two colours over white.
            EXPECT_TRUE(r == 255 || b == 255) << x << ", " << y;
        }
    }
    EXPECT_GT(reds, 50);
    EXPECT_GT(blues, 50);
    EXPECT_EQ(strongBlues, 0);
}

}  // namespace
}  // namespace lumograph
