// Page pictures on screens of scale 1, 1.5 and 2 (the offscreen platform's screens of
// screens.json, side by side).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include "model_fixture.h"
#include "page_preview_rules.h"
#include "pages_preview.h"
#include "screen_of_scale.h"

namespace lumograph::app::testing {
namespace {

// Whether `picture` stands unchanged, pixel for pixel, in `shown` with its corner within a
// pixel of `corner`. Only its opaque pixels count: the page may not quite cover its last
// row, which is then drawn over the page's white.
bool shownUnchanged(const QImage& shown, const QImage& picture, QPoint corner) {
    const QImage wanted = picture.convertToFormat(QImage::Format_ARGB32);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QImage part = shown.copy(QRect(corner + QPoint(dx, dy), wanted.size())).convertToFormat(QImage::Format_RGB32);
            bool same = true;
            for (int y = 0; same && y < wanted.height(); ++y) {
                for (int x = 0; same && x < wanted.width(); ++x) {
                    const QRgb pixel = wanted.pixel(x, y);
                    same = qAlpha(pixel) < 255 || qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)) == part.pixel(x, y);
                }
            }
            if (same) return true;
        }
    }
    return false;
}

class PagePixels : public ::testing::TestWithParam<double> {};

// Each page is drawn at its thumbnail's size in device pixels and shown without scaling,
// at the default page size and at one whose width is far from whole.
TEST_P(PagePixels, PagesAreDrawnAtTheScreensPixelsAndShownUnscaled) {
    const double ratio = GetParam();
    QScreen* screen = screenOfScale(ratio);
    ASSERT_NE(screen, nullptr);
    ModelFixture fixture;
    Report report = reportWithPhotos(3);
    report.settings.perPage = PerPage::one;
    fixture.model->setReport(report);
    PagesPreview preview(*fixture.model);
    preview.move(screen->geometry().topLeft() + QPoint(37, 41));
    preview.resize(900, 700);
    preview.show();
    ASSERT_EQ(preview.devicePixelRatioF(), ratio);
    for (const double zoom : {300.0, 333.3}) {
        preview.setZoom(zoom);
        const QSizeF points = PagePreviewRules::thumbnailSize(fixture.model->layout(), zoom);
        // The width in whole device pixels, the height of a page of that width.
        const long width = std::lround(points.width() * ratio);
        const QSize device(static_cast<int>(width), static_cast<int>(std::lround(width * points.height() / points.width())));
        PageCell* first = preview.cells().front();
        ASSERT_TRUE(waitUntil([&] { return first->shown() && *first->shown() == first->wanted(); }));
        EXPECT_EQ(first->picture().size(), device) << zoom;

        const QImage window = preview.grab().toImage();
        const QPointF corner = QPointF(first->mapTo(&preview, QPoint(0, 0))) +
                               QPointF((first->width() - points.width()) / 2, 0);
        const QPoint pixel(static_cast<int>(std::lround(corner.x() * ratio)),
                           static_cast<int>(std::lround(corner.y() * ratio)));
        EXPECT_TRUE(shownUnchanged(window, first->picture(), pixel)) << zoom;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, PagePixels, ::testing::Values(1.0, 1.5, 2.0));

}  // namespace
}  // namespace lumograph::app::testing
