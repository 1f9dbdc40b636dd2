#pragma once

#include <optional>
#include <string>

#include "lumograph/base/uuid.h"
#include "lumograph/layout/report_page.h"
#include "lumograph/model/report_item.h"
#include "lumograph/image/bitmap.h"
#include "lumograph/render/report_content.h"

// Drawing of report pages. Every function is synchronous and keeps no state; two threads
// may draw at once (the preview on the main thread, an export in the background), each
// with its own content.
namespace lumograph::ReportRenderer {

// An sRGB colour, components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color ink{0.13, 0.14, 0.16, 1};        // main text
inline constexpr Color secondary{0.40, 0.42, 0.46, 1};  // secondary text
inline constexpr Color rule{0.80, 0.82, 0.85, 1};       // rule lines
inline constexpr Color accent{0.10, 0.36, 0.52, 1};     // the band along the top of the cover

enum class Align { left, center, right };

// The three texts one slot prints under its photo or photos.
struct CaptionParts {
    std::string title;
    std::string stamp;
    std::string note;
    friend bool operator==(const CaptionParts&, const CaptionParts&) = default;
};

// Title, stamp and note of an item; empty texts for photos the report does not hold.
CaptionParts captionParts(const ReportItem& item, const ReportContent& content);

// The date-and-place line of a photo; empty when the report does not hold it.
std::string stampLine(const Uuid& photoID, const ReportContent& content);

// One whole page drawn into a new bitmap `width` pixels wide (at least 1); none when the
// bitmap cannot be made.
std::optional<Bitmap> thumbnail(const ReportPage& page, const ReportContent& content, int width);

}  // namespace lumograph::ReportRenderer
