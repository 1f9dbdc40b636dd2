#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <set>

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
    ASSERT_EQ(fixture.preview->pageCount(), 31);
    ASSERT_TRUE(waitUntil([&] { return fixture.allVisibleDrawn(); }));
    int drawn = 0;
    for (PageCell* cell : fixture.preview->cells()) drawn += cell->shown() ? 1 : 0;
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 31);
    // Drawn at this screen's pixels.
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
    ASSERT_TRUE(waitUntil([&] { return fixture.preview->renderQueue().pending() == 0; }));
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
    EXPECT_EQ(fixture.preview->pageCount(), 3);
    fixture.preview->refreshNow();
    EXPECT_EQ(fixture.preview->pageCount(), 10);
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
    preview.resize(900, 700);
    preview.show();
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
    // The location symbol stands before the text, drawn in the text's colour.
    QLabel* symbol = preview.findChild<QLabel*>("lookupSymbol");
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(symbol->isVisibleTo(&preview));
    EXPECT_LT(symbol->geometry().right(), status->geometry().left());
    const QImage drawn = symbol->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor text = status->palette().color(QPalette::PlaceholderText);
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            if (pixel.alpha() > 0) ++inked;
            if (pixel.alpha() < text.alpha() - 2) continue;
            for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
                EXPECT_NEAR((pixel.*channel)(), (text.*channel)(), 3);
            }
        }
    }
    EXPECT_GT(inked, drawn.width());
    fixture.model->setLookupStatus(std::nullopt);
    EXPECT_FALSE(status->isVisibleTo(&preview));
}

// The visible part of the grid.
QRect visibleArea(PagesPreview& preview) {
    return QRect(QPoint(0, preview.scrollArea()->verticalScrollBar()->value()), preview.scrollArea()->viewport()->size());
}

// However many pages, cells are made only for the pages on screen and a screen around it,
// each where its page stands; a scroll moves them along.
TEST(PagesPreview, ALongGridMakesCellsOnlyNearTheView) {
    PreviewFixture fixture(3000);
    PagesPreview& preview = *fixture.preview;
    preview.setPictureBudget(0);
    ASSERT_EQ(preview.pageCount(), 3001);
    QScrollBar* bar = preview.scrollArea()->verticalScrollBar();
    for (const int value : {0, bar->maximum() / 3, bar->maximum()}) {
        bar->setValue(value);
        ASSERT_TRUE(waitUntil([&] { return fixture.allVisibleDrawn() && preview.renderQueue().pending() == 0; }));
        const QRect screen = visibleArea(preview);
        const QRect near = screen.adjusted(0, -screen.height(), 0, screen.height());
        const std::vector<PageCell*> cells = preview.cells();
        EXPECT_LT(cells.size(), 60u) << value;
        std::set<std::int64_t> made;
        for (PageCell* cell : cells) {
            made.insert(cell->page().number);
            EXPECT_EQ(cell->geometry(), preview.pageRect(cell->page().number));
            EXPECT_TRUE(near.intersects(cell->geometry())) << cell->page().number;
        }
        // Every page near the view has its cell.
        for (std::int64_t number = 1; number <= preview.pageCount(); ++number) {
            if (near.intersects(preview.pageRect(number))) {
                EXPECT_TRUE(made.contains(number)) << number;
            }
        }
    }
    EXPECT_GE(preview.scrollArea()->widget()->height(), preview.pageRect(3001).bottom());
}

// After a jump the pages on screen are drawn first, in their order, then those near them;
// the pages the view passed on the way are not drawn (but the one under way then).
TEST(PagesPreview, ThePagesOnScreenComeFirstAndThosePassedAreNotDrawn) {
    PreviewFixture fixture(60);
    PagesPreview& preview = *fixture.preview;
    preview.renderQueue().setThreads(1);
    ASSERT_TRUE(waitUntil([&] { return fixture.allVisibleDrawn() && preview.renderQueue().pending() == 0; }));
    std::vector<std::int64_t> delivered;
    QObject::connect(&preview.renderQueue(), &PageRenderQueue::rendered,
                     [&](std::int64_t number, PagePreviewRules::RenderKey, QImage) { delivered.push_back(number); });
    QScrollBar* bar = preview.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return fixture.allVisibleDrawn() && preview.renderQueue().pending() == 0; }));

    const QRect screen = visibleArea(preview);
    const QRect near = screen.adjusted(0, -screen.height(), 0, 0);
    std::vector<std::int64_t> onScreen;
    std::set<std::int64_t> nearby;
    for (PageCell* cell : preview.cells()) {
        if (screen.intersects(cell->geometry())) onScreen.push_back(cell->page().number);
        if (near.intersects(cell->geometry())) nearby.insert(cell->page().number);
    }
    ASSERT_GE(delivered.size(), onScreen.size() + 1);
    EXPECT_EQ(std::vector<std::int64_t>(delivered.begin() + 1, delivered.begin() + 1 + static_cast<std::ptrdiff_t>(onScreen.size())), onScreen);
    for (std::size_t i = 1; i < delivered.size(); ++i) EXPECT_TRUE(nearby.contains(delivered[i])) << delivered[i];
}

// Past their budget the pictures of the pages far from the view go, and come back drawn
// when the view does; all of them go while the grid is hidden, and nothing is drawn then.
TEST(PagesPreview, PicturesStayWithinTheBudgetAndGoWhileHidden) {
    PreviewFixture fixture(40);
    PagesPreview& preview = *fixture.preview;
    preview.setPictureBudget(0);
    QScrollBar* bar = preview.scrollArea()->verticalScrollBar();
    const auto settled = [&] { return fixture.allVisibleDrawn() && preview.renderQueue().pending() == 0; };
    const auto withPictures = [&] {
        std::vector<PageCell*> cells;
        for (PageCell* cell : preview.cells()) {
            if (!cell->picture().isNull()) cells.push_back(cell);
        }
        return cells;
    };
    for (int value = 0; value < bar->maximum(); value += bar->pageStep() / 2) {
        bar->setValue(value);
        ASSERT_TRUE(waitUntil(settled)) << value;
    }
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil(settled));
    const QRect screen = visibleArea(preview);
    const QRect near = screen.adjusted(0, -screen.height(), 0, screen.height());
    EXPECT_FALSE(withPictures().empty());
    for (PageCell* cell : withPictures()) EXPECT_TRUE(near.intersects(cell->geometry())) << cell->page().number;
    // The first page, far above, has let its picture go, and with it its cell.
    EXPECT_EQ(preview.cell(1), nullptr);

    bar->setValue(0);
    ASSERT_TRUE(waitUntil(settled));
    EXPECT_FALSE(preview.cells().front()->picture().isNull());

    preview.hide();
    EXPECT_TRUE(withPictures().empty());
    EXPECT_TRUE(preview.cells().empty());
    ASSERT_TRUE(waitUntil([&] { return preview.renderQueue().pending() == 0; }));
    fixture.model->editReport([](Report& r) { r.settings.title = "Changed while hidden"; });
    preview.refreshNow();
    EXPECT_EQ(preview.renderQueue().pending(), 0);
    EXPECT_TRUE(withPictures().empty());
    preview.show();
    ASSERT_TRUE(waitUntil(settled));
    EXPECT_EQ(preview.cells().front()->shown(), preview.cells().front()->wanted());
}

// End and Home, also with Ctrl, go to the last and the first page of a long grid.
TEST(PagesPreview, EndAndHomeGoToTheLastAndFirstPage) {
    PreviewFixture fixture(60);
    PagesPreview& preview = *fixture.preview;
    QScrollArea* scroll = preview.scrollArea();
    scroll->setFocus();
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        const std::int64_t last = preview.pageCount();
        QTest::keyClick(scroll, Qt::Key_End, modifiers);
        EXPECT_TRUE(visibleArea(preview).intersects(preview.pageRect(last))) << modifiers;
        EXPECT_FALSE(visibleArea(preview).intersects(preview.pageRect(1)));
        ASSERT_NE(preview.cell(last), nullptr);
        EXPECT_EQ(preview.cell(last)->geometry(), preview.pageRect(last));
        QTest::keyClick(scroll, Qt::Key_Home, modifiers);
        EXPECT_TRUE(visibleArea(preview).intersects(preview.pageRect(1)));
        EXPECT_FALSE(visibleArea(preview).intersects(preview.pageRect(last)));
    }
}

// A new page size keeps the page in the middle of the view in view: the last page at the
// end, a page in the middle, and the top stays the top.
TEST(PagesPreview, APageSizeChangeKeepsThePageInView) {
    PreviewFixture fixture(60);
    PagesPreview& preview = *fixture.preview;
    QScrollArea* scroll = preview.scrollArea();
    QSlider* slider = preview.findChild<QSlider*>("pageSizeSlider");
    scroll->setFocus();
    QTest::keyClick(scroll, Qt::Key_End);
    for (const int size : {450, 200, 620}) {
        slider->setValue(size);
        EXPECT_TRUE(visibleArea(preview).intersects(preview.pageRect(preview.pageCount()))) << size;
    }

    // The page under the middle of the view stays under it.
    slider->setValue(300);
    scroll->verticalScrollBar()->setValue(preview.pageRect(31).center().y() - scroll->viewport()->height() / 2);
    std::int64_t middle = 0;
    for (PageCell* cell : preview.cells()) {
        if (cell->geometry().contains(visibleArea(preview).center())) middle = cell->page().number;
    }
    ASSERT_NE(middle, 0);
    for (const int size : {400, 180, 500}) {
        slider->setValue(size);
        const QRect box = preview.pageRect(middle);
        EXPECT_TRUE(box.contains(box.center().x(), visibleArea(preview).center().y())) << size;
        ASSERT_NE(preview.cell(middle), nullptr);
        EXPECT_EQ(preview.cell(middle)->geometry(), box);
    }

    QTest::keyClick(scroll, Qt::Key_Home);
    slider->setValue(250);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

// A change of the photos a page keeps the photos in the middle of the view in view, also
// when the grid gets much shorter or longer.
TEST(PagesPreview, APerPageChangeKeepsThePhotosInView) {
    PreviewFixture fixture(600);
    PagesPreview& preview = *fixture.preview;
    QScrollArea* scroll = preview.scrollArea();
    scroll->verticalScrollBar()->setValue(preview.pageRect(301).center().y() - scroll->viewport()->height() / 2);
    std::optional<Uuid> middle;
    for (PageCell* cell : preview.cells()) {
        if (cell->geometry().contains(visibleArea(preview).center())) middle = cell->page().slots.front().item.first;
    }
    ASSERT_TRUE(middle);
    const Uuid photo = *middle;
    for (const PerPage perPage : {PerPage::six, PerPage::one, PerPage::four, PerPage::two}) {
        fixture.model->editReport([&](Report& r) { r.settings.perPage = perPage; });
        preview.refreshNow();
        const QRect box = preview.pageRect(fixture.model->layout().pageOf.at(photo));
        EXPECT_TRUE(box.contains(box.center().x(), visibleArea(preview).center().y())) << static_cast<int>(perPage);
    }
}

}  // namespace
}  // namespace lumograph::app::testing
