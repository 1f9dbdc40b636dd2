#pragma once

#include <string_view>

#include "cairo/canvas.h"
#include "lumograph/layout/report_page.h"
#include "lumograph/render/report_content.h"

// The page kinds drawn on a Canvas. Used by the bitmap entry point and the PDF export.
namespace lumograph::ReportRenderer {

// A whole page of any kind: white background, the kind's body, and header and footer on
// index and photo pages.
void draw(const ReportPage& page, const ReportContent& content, cairo::Canvas& canvas);

void drawCover(const ReportContent& content, cairo::Canvas& canvas);
void drawIndex(const IndexRange& range, const ReportContent& content, cairo::Canvas& canvas);
void drawPhotoPage(const ReportPage& page, const ReportContent& content, cairo::Canvas& canvas);
void drawHeaderFooter(const ReportPage& page, const ReportContent& content, cairo::Canvas& canvas);
void drawBadge(std::string_view label, cairo::Canvas& canvas, const Rect& box, double size);

inline constexpr Color white{1, 1, 1, 1};

// One photo's picture in `rect`: the image turned by the photo's quarter turns, or the
// placeholder when the provider has none. Nothing for a photo the report does not hold.
// Returns whether the photo exists.
bool drawPhoto(const Uuid& photoID, const Rect& rect, const ReportContent& content, cairo::Canvas& canvas);
// The same with the thin frame of photo pages and the cover around it.
bool drawFramedPhoto(const Uuid& photoID, const Rect& rect, const ReportContent& content, cairo::Canvas& canvas);

// The report date as the cover and header print it.
std::string reportDateText(const ReportContent& content);

}  // namespace lumograph::ReportRenderer
