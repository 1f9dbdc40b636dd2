/*
 * Checks the pure rules behind the page preview: its summary line, thumbnail sizes, grid geometry,
 * stored zoom, captions and accessibility texts. Summaries and thumbnails are tested on layouts
 * that the real Paginator makes from small reports, while the caption cases fill in ReportPage
 * values by hand. The grid and zoom cases need only numbers and settings values, so no test here
 * opens a widget.
 */
#include <gtest/gtest.h>

#include "lumograph/layout/paginator.h"
#include "page_preview_rules.h"
#include "support/report_fixtures.h"

namespace lumograph::app {
namespace {

using namespace PagePreviewRules;
using lumograph::testing::testID;
using lumograph::testing::testPhoto;
using lumograph::testing::testSection;

// With one photo a page and the index off, the page count equals `photos` as long as `cover` is
// false; the summaries below rely on that. The photos carry the section's id, 1000.
ReportLayout layoutOf(int photos, Paper paper, bool landscape, bool cover = false) {
    Report report = Report::make({}, {testSection(1000, "Kitchen")});
    report.settings.paper = paper;
    report.settings.landscape = landscape;
    report.settings.includeCover = cover;
    report.settings.includeIndex = false;
    report.settings.perPage = PerPage::one;
    for (int i = 1; i <= photos; ++i) report.photos.push_back(testPhoto(i, 1000));
    return Paginator::layout(report);
}

TEST(PagePreviewRules, Summary) {
    ReportSettings a4;
    a4.paper = Paper::a4;
    EXPECT_EQ(summary(layoutOf(1, Paper::a4, false), a4), QString::fromUtf8("1 page \u00B7 1 frame \u00B7 A4"));
    EXPECT_EQ(summary(layoutOf(2, Paper::a4, false), a4), QString::fromUtf8("2 pages \u00B7 2 frames \u00B7 A4"));
    EXPECT_EQ(summary(layoutOf(0, Paper::a4, false), a4), QString::fromUtf8("0 pages \u00B7 0 frames \u00B7 A4"));
    // The paper is left at its default, which the expected text shows to be US Letter.
    ReportSettings letterLandscape;
    letterLandscape.landscape = true;
    EXPECT_EQ(summary(layoutOf(12, Paper::letter, true), letterLandscape),
              QString::fromUtf8("12 pages \u00B7 12 frames \u00B7 US Letter, landscape"));
}

TEST(PagePreviewRules, ThumbnailsKeepTheLongerSideAtTheZoom) {
    // A portrait letter page is 612 by 792 points, so a height of 300 gives a width of 300 * 612 /
    // 792 = 231.82.
    const QSizeF letter = thumbnailSize(layoutOf(1, Paper::letter, false), 300);
    EXPECT_NEAR(letter.width(), 231.82, 0.01);
    EXPECT_DOUBLE_EQ(letter.height(), 300);
    for (double zoom : {180.0, 620.0}) {
        const QSizeF landscape = thumbnailSize(layoutOf(1, Paper::a4, true), zoom);
        EXPECT_DOUBLE_EQ(landscape.width(), zoom);
        EXPECT_LT(landscape.height(), zoom);
    }
}

TEST(PagePreviewRules, GridColumnsForWidthsAndZooms) {
    struct Row {
        double width, cell;
        int columns;
    };
    // 24 of padding each side, 22 between columns, columns at least `cell` wide.
    const std::vector<Row> rows = {
        {300, 231.82, 1}, {100, 231.82, 1}, {533, 231.82, 1}, {534, 231.82, 2},
        {1100, 231.82, 4}, {1100, 300, 3}, {800, 139.35, 4},
    };
    // The columns that fit are (width - 48 + 22) / (cell + 22), rounded down but at least 1. For a
    // cell of 231.82, width 533 gives 507 / 253.82 = 1.997, so 1; width 534 gives 508 / 253.82 =
    // 2.001, so 2. At width 100 the single column stays as wide as the cell, wider than the view.
    for (const Row& row : rows) {
        const GridGeometry geometry = grid(row.width, row.cell);
        EXPECT_EQ(geometry.columns, row.columns) << row.width << " " << row.cell;
        EXPECT_GE(geometry.columnWidth, row.cell);
        EXPECT_LE(geometry.columnWidth, row.cell + 40);
    }
    // Wider columns than the cell's maximum centre the grid.
    const GridGeometry narrow = grid(400, 231.82);
    // 400 - 48 leaves 352 for one column, more than its limit of 271.82, so the rest goes to the
    // margins.
    EXPECT_DOUBLE_EQ(narrow.columnWidth, 231.82 + 40);
    EXPECT_GT(narrow.left, gridPadding);
}

TEST(PagePreviewRules, StoredZoom) {
    EXPECT_EQ(zoomFromSetting(QVariant()), 300);
    EXPECT_EQ(zoomFromSetting(QVariant(150.0)), 150);  // outside the slider, still used
    EXPECT_EQ(zoomFromSetting(QVariant(9000.0)), 9000);
    // Values that are not finite, not positive, too large or not numeric fall back to the default
    // of 300.
    for (const QVariant& bad : {QVariant(std::nan("")), QVariant(INFINITY), QVariant(0.0), QVariant(-5.0),
                                QVariant(10001.0), QVariant(QString("large"))}) {
        EXPECT_EQ(zoomFromSetting(bad), 300) << bad.toString().toStdString();
    }
}

TEST(PagePreviewRules, CaptionsAndLabels) {
    ReportPage cover;
    cover.kind = ReportPage::Kind::cover;
    cover.number = 1;
    EXPECT_EQ(captionText(cover), QString("Cover"));
    EXPECT_EQ(accessibilityText(cover, "Move-out"), QString("Page 1, the cover: Move-out"));
    // An empty title leaves the text ending after the colon and space.
    EXPECT_EQ(accessibilityText(cover, ""), QString("Page 1, the cover: "));

    ReportPage index;
    index.kind = ReportPage::Kind::index;
    index.number = 2;
    EXPECT_EQ(captionText(index), QString::fromUtf8("2 \u00B7 photo index"));
    EXPECT_EQ(accessibilityText(index, "T"), QString("Page 2, photo index"));

    ReportPage photos;
    // The kind stays at its default, which is treated as a page of photos.
    photos.number = 3;
    photos.slots = {Slot{ReportItem::single(testID(1)), 5, {}, {}, {}}, Slot{ReportItem::single(testID(2)), 6, {}, {}, {}}};
    EXPECT_EQ(captionText(photos), QString("3"));
    EXPECT_EQ(accessibilityText(photos, "T"), QString("Page 3: photos 5, 6. Double-click to edit."));
    photos.heading = "Kitchen";
    EXPECT_EQ(captionText(photos), QString::fromUtf8("3 \u00B7 Kitchen"));
    EXPECT_EQ(accessibilityText(photos, "T"), QString("Page 3, Kitchen: photos 5, 6. Double-click to edit."));
}

}  // namespace
}  // namespace lumograph::app
