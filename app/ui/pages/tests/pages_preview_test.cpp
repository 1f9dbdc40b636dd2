#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include "model_fixture.h"
#include "pages_preview.h"
#include "qt/wheel_test_support.h"

namespace lumograph::app::testing {
namespace {

using lumograph::testing::turnWheel;

Report pagedReport(int photos) {
    Report report = reportWithPhotos(photos);
    report.settings.includeCover = true;
    report.settings.includeIndex = false;
    report.settings.perPage = PerPage::one;
    return report;
}

struct PreviewFixture : ModelFixture {
    std::unique_ptr<PagesPreview> preview;
    explicit PreviewFixture(int photos) {
        QSettings().remove("pageZoom");
        model->setReport(pagedReport(photos));
        preview = std::make_unique<PagesPreview>(*model);
        preview->resize(900, 700);
        preview->show();
        preview->refreshNow();
    }
    bool allVisibleDrawn() {
        for (PageCell* cell : preview->cells()) {
            const QRect visible(QPoint(0, preview->scrollArea()->verticalScrollBar()->value()),
                                preview->scrollArea()->viewport()->size());
            if (visible.intersects(cell->geometry()) && !(cell->shown() && *cell->shown() == cell->wanted())) {
                return false;
            }
        }
        return true;
    }
};

TEST(PagesPreview, DrawsOnlyTheVisiblePagesAndFollowsTheModel) {
    PreviewFixture fixture(30);
    ASSERT_EQ(fixture.preview->cells().size(), 31u);
    ASSERT_TRUE(waitUntil([&] { return fixture.allVisibleDrawn(); }));
    int drawn = 0;
    for (PageCell* cell : fixture.preview->cells()) drawn += cell->shown() ? 1 : 0;
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 31);
    // Drawn at twice the width, shown at this screen's pixels (brought there on the worker).
    EXPECT_EQ(fixture.preview->cells().front()->picture().width(), 232);
    EXPECT_EQ(fixture.preview->findChild<QLabel*>("pagesSummary")->text(),
              QString::fromUtf8("31 pages \u00B7 30 frames \u00B7 US Letter"));

    // A change of the report draws the visible pages again; the old picture stays meanwhile.
    PageCell* first = fixture.preview->cells().front();
    const auto before = *first->shown();
    fixture.model->editReport([](Report& r) { r.settings.title = "Changed"; });
    fixture.preview->refreshNow();
    EXPECT_FALSE(first->picture().isNull());
    ASSERT_TRUE(waitUntil([&] { return fixture.allVisibleDrawn(); }));
    EXPECT_EQ(first->shown()->revision, before.revision + 1);
    EXPECT_EQ(first->accessibleName(), QString("Page 1, the cover: Changed"));

    // Less than a whole point of width asks for nothing new.
    fixture.preview->setZoom(300.1);  // 231.90 points wide, as before
    EXPECT_EQ(fixture.preview->renderQueue().pending(), 0);
    fixture.preview->setZoom(320);
    EXPECT_GT(fixture.preview->renderQueue().pending(), 0);
    ASSERT_TRUE(waitUntil([&] { return fixture.allVisibleDrawn(); }));
    EXPECT_EQ(first->picture().width(), static_cast<int>(std::lround(320 * 612.0 / 792.0)));

    // Scrolling to the end draws the last page.
    fixture.preview->scrollArea()->verticalScrollBar()->setValue(fixture.preview->scrollArea()->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return fixture.preview->cells().back()->shown().has_value(); }));
}

// A resize between a report change and the grid's refresh lays out the cells it has.
TEST(PagesPreview, AResizeBeforeTheRefreshKeepsToTheCellsItHas) {
    PreviewFixture fixture(2);
    fixture.model->setReport(pagedReport(9));
    fixture.preview->resize(700, 600);
    fixture.preview->setZoom(350);
    EXPECT_EQ(fixture.preview->cells().size(), 3u);
    fixture.preview->refreshNow();
    EXPECT_EQ(fixture.preview->cells().size(), 10u);
}

TEST(PagesPreview, AStoredZoomIsUsedAndTheSliderWritesIt) {
    QSettings().setValue("pageZoom", 150.0);
    ModelFixture fixture;
    PagesPreview preview(*fixture.model);
    EXPECT_EQ(preview.zoom(), 150);
    preview.findChild<QSlider*>("pageSizeSlider")->setValue(400);
    EXPECT_EQ(preview.zoom(), 400);
    EXPECT_EQ(QSettings().value("pageZoom").toDouble(), 400);
    QSettings().setValue("pageZoom", std::nan(""));
    EXPECT_EQ(PagesPreview(*fixture.model).zoom(), 300);
    QSettings().remove("pageZoom");
}

// The wheel passing over the page-size slider leaves the size; once the slider has the
// focus, the wheel turns it.
TEST(PagesPreview, TheSliderTakesTheWheelOnlyWhenFocused) {
    PreviewFixture fixture(3);
    fixture.preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.preview.get()));
    auto* slider = fixture.preview->findChild<QSlider*>("pageSizeSlider");
    slider->clearFocus();  // the window gave it the focus when it opened
    const int zoom = fixture.preview->zoom();
    turnWheel(*slider, 1);
    EXPECT_EQ(fixture.preview->zoom(), zoom);
    EXPECT_FALSE(slider->hasFocus());
    slider->setFocus();
    turnWheel(*slider, 1);
    EXPECT_NE(fixture.preview->zoom(), zoom);
    QSettings().remove("pageZoom");
}

TEST(PagesPreview, DoubleClickFocusesTheFirstPhotoOfThePage) {
    ModelFixture fixture;
    Report report = pagedReport(3);
    report.pair(testID(2), testID(3));
    fixture.model->setReport(report);
    PagesPreview preview(*fixture.model);
    const std::vector<PageCell*> cells = preview.cells();
    ASSERT_EQ(cells.size(), 3u);  // cover, photo 1, the pair
    cells[0]->openFirstPhoto();
    EXPECT_FALSE(fixture.model->focusID());
    fixture.model->setMode(ViewMode::pages);
    cells[2]->openFirstPhoto();
    EXPECT_EQ(fixture.model->focusID(), testID(2));
    EXPECT_EQ(fixture.model->mode(), ViewMode::photo);
}

TEST(PagesPreview, TheLookupStatusShowsUnderTheGrid) {
    ModelFixture fixture;
    PagesPreview preview(*fixture.model);
    preview.show();
    QLabel* status = preview.findChild<QLabel*>("lookupStatus");
    EXPECT_FALSE(status->isVisibleTo(&preview));
    fixture.model->setLookupStatus(QString::fromUtf8("Looking up addresses\u2026"));
    EXPECT_TRUE(status->isVisibleTo(&preview));
    EXPECT_EQ(status->text(), QString::fromUtf8("Looking up addresses\u2026"));
    fixture.model->setLookupStatus(std::nullopt);
    EXPECT_FALSE(status->isVisibleTo(&preview));
}

}  // namespace
}  // namespace lumograph::app::testing
