#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <cstdint>

#include "lumograph/layout/report_layout.h"
#include "lumograph/layout/report_page.h"
#include "lumograph/model/report_settings.h"

// The arithmetic and texts of the page preview, apart from any widget.
namespace lumograph::app::PagePreviewRules {

// The thumbnail size setting's key, its default and the slider's range.
inline constexpr const char* zoomKey = "pageZoom";
inline constexpr double defaultZoom = 300;
inline constexpr int minimumZoom = 180;
inline constexpr int maximumZoom = 620;
// Values past this would ask for bitmaps of absurd size.
inline constexpr double largestUsableZoom = 10000;

// The stored zoom: a finite number above 0 and at most 10000 is used as it is (also
// outside the slider's range); anything else, or nothing, gives 300.
double zoomFromSetting(const QVariant& stored);

// "12 pages · 40 frames · US Letter, landscape".
QString summary(const ReportLayout& layout, const ReportSettings& settings);

// Every thumbnail's size in points: the page's shape with its longer side `zoom`.
QSizeF thumbnailSize(const ReportLayout& layout, double zoom);
// The picture of a page shown `thumbnail` points large on a screen of `ratio` device
// pixels per point: the thumbnail's width in whole device pixels, and the height the page
// renderer gives a page of that width (at least one pixel each way). Drawn at this size, a
// page is shown pixel for pixel.
QSize pictureSize(QSizeF thumbnail, double ratio);

// The grid: how many columns of at least `cellWidth` (and at most cellWidth + 40) fit in
// `width` points, with 22 between columns and 24 of padding; at least one.
struct GridGeometry {
    int columns = 1;
    double columnWidth = 0;
    double left = 0;  // x of the first column, centring the grid
};
GridGeometry grid(double width, double cellWidth);
inline constexpr double gridPadding = 24;
inline constexpr double gridSpacing = 22;
inline constexpr double captionGap = 4;

// The line under a page: "Cover", "2 · photo index", "5" or "5 · Kitchen".
QString captionText(const ReportPage& page);
// The screen reader's label of a page.
QString accessibilityText(const ReportPage& page, const std::string& title);

// What a page's picture was drawn from: it is drawn again when any field changes.
struct RenderKey {
    std::int64_t revision = 0;
    std::int64_t thumbs = 0;
    std::int64_t number = 0;
    std::int64_t width = 0;  // in device pixels
    friend bool operator==(const RenderKey&, const RenderKey&) = default;
};

}  // namespace lumograph::app::PagePreviewRules
