#include <gtest/gtest.h>

#include <cstring>

#include "base/replacement_file.h"
#include "cairo/canvas.h"
#include "cairo/pdf_document.h"
#include "render/page_drawing.h"
#include "render_fixtures.h"
#include "support/programs.h"
#include "support/scratch_files.h"

namespace lumograph {
namespace {

using cairo::Canvas;
using cairo::Face;
using testing::testPhoto;
using testing::testSection;

// The bytes of a bitmap of one text drawn on white, by the one-line or the fitted rule.
std::vector<std::uint8_t> drawn(std::string_view text, bool fitted) {
    const Size page{300, 120};
    cairo::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 240));
    cairo::ContextPtr context(cairo_create(surface.get()));
    cairo_scale(context.get(), 2, 2);
    {
        Canvas canvas(context.get(), page);
        canvas.fillRect({0, 0, page.width, page.height}, ReportRenderer::white);
        if (fitted) {
            canvas.drawFitted(text, Face::regular, 12, 6.5, ReportRenderer::ink, {10, 10, 280, 100});
        } else {
            canvas.drawLine(text, Face::regular, 12, ReportRenderer::ink, {10, 60}, 280, ReportRenderer::Align::left);
        }
    }
    cairo_surface_flush(surface.get());
    const std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    return std::vector<std::uint8_t>(data, data + cairo_image_surface_get_stride(surface.get()) * 240);
}

// Line breaks other than "\n" and other control characters draw no box or symbol: on one
// line a line break shows as one space, in wrapped text it breaks the line; any other
// control character draws nothing.
TEST(ControlCharacters, DrawNothingVisible) {
    struct Case {
        const char* text;
        const char* oneLine;  // draws like this on one line
        const char* wrapped;  // draws like this in fitted text
    };
    const std::vector<Case> cases = {
        {"North\rfield", "North field", "North\nfield"},
        {"North\r\nfield", "North field", "North\nfield"},
        {"North\u2028field", "North field", "North\nfield"},
        {"North\u2029field", "North field", "North\nfield"},
        {"North\u0085field", "North field", "North\nfield"},
        {"North\vfield\f", "North field ", "North\nfield\n"},
        {"North\x01\x1B\x7F\u009Bfield", "Northfield", "Northfield"},
        {"Tab\tstays", "Tab\tstays", "Tab\tstays"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(drawn(c.text, false) == drawn(c.oneLine, false)) << "one line: " << c.text;
        EXPECT_TRUE(drawn(c.text, true) == drawn(c.wrapped, true)) << "fitted: " << c.text;
    }
}

// The text pdftotext finds in the pages of a report.
std::string printedText(const ReportContent& content) {
    testing::TemporaryDirectory dir;
    std::optional<ReplacementFile> file = ReplacementFile::create(dir / "report.pdf");
    EXPECT_TRUE(file);
    if (!file) return {};
    {
        std::unique_ptr<cairo::PdfDocument> document =
            cairo::PdfDocument::create(*file, content.layout->frame.size, {"t", "a", "c"});
        EXPECT_TRUE(document);
        if (!document) return {};
        for (const ReportPage& page : content.layout->pages) {
            {
                Canvas canvas(document->context(), content.layout->frame.size);
                ReportRenderer::draw(page, content, canvas);
            }
            document->endPage();
        }
        EXPECT_TRUE(document->finish());
    }
    EXPECT_FALSE(file->finish());
    EXPECT_FALSE(file->replaceDestination());
    return testing::runProgram({"pdftotext", "-enc", "UTF-8", (dir / "report.pdf").string(), "-"}).value_or("");
}

// Company details split at every kind of line break; names, titles and the footer print
// their line breaks as spaces, never as boxes or return symbols.
TEST(ControlCharacters, PrintedText) {
    ReportSettings s;
    s.title = "Site\rvisit";
    s.includeCover = true;
    s.coverShowsPhoto = false;
    s.includeIndex = false;
    s.showHeader = true;
    s.showFooter = true;
    s.footerText = "Footer\r\ntext";
    s.captionTemplate = "";
    ReportPhoto photo = testPhoto(1, 1001);
    photo.caption = "Kitchen\u2029sink";
    Report report{s, {testSection(1001, "Rooms")}, {photo}, {}};
    const CompanyProfile company{"North\u2028field", "Tel 1\r\nMail 2\rThird\u2029Fourth\u2028Fifth", std::nullopt};
    ReportContent content =
        ReportContent::make(report, company, std::nullopt, CaptionStyle{}, std::nullopt, "UTC", nullptr);
    ASSERT_EQ(content.layout->pages.size(), 2U);

    const std::string text = printedText(content);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(count("North field"), 2) << text;  // cover and header
    for (const char* detail : {"Tel 1", "Mail 2", "Third", "Fourth"}) EXPECT_EQ(count(detail), 1) << detail << text;
    EXPECT_EQ(text.find("Fifth"), std::string::npos) << "only four detail lines\n" << text;
    EXPECT_EQ(count("Footer text"), 1) << text;
    EXPECT_EQ(count("1. Kitchen sink"), 1) << text;
    EXPECT_EQ(count("Site visit"), 1) << "header title\n" << text;
    EXPECT_EQ(count("Site"), 1) << "cover title, two lines\n" << text;
    for (const char* shown : {"\r", "\u2028", "\u2029", "\u21B5", "\u00B6", "\u240D", "\u2424"}) {
        EXPECT_EQ(text.find(shown), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace lumograph
