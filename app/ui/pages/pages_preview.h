#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

#include "app_model.h"
#include "page_cell.h"
#include "page_render_queue.h"

namespace lumograph::app {

// The detail pane's pages mode: a line of figures and the page-size slider, the laid-out
// report as a scrolling grid of page thumbnails, and the address lookup's status under it.
// Pages are drawn on worker threads from a copy of the report, at the screen's own pixels:
// those on screen first, in their order, then those a screen above and below; pages
// scrolled past are not drawn. A page keeps its picture until a newer one is drawn, but the
// pictures kept stay within a budget: past it, those of the pages farthest from the view
// go (they are drawn again when they come back), and all of them go while the preview is
// hidden. Home and End (also with Ctrl) go to the first and the last page; a new page size
// or grid width keeps the page in the middle of the view where it was.
//
// Every page has the same size, so where a page stands is arithmetic: cells (widgets) are
// made only for the pages on screen and a screen around it, and for those still holding a
// picture, whatever the number of pages. A scroll, a change of the report or of the page
// size costs what is on screen. While hidden the preview does nothing; it catches up when
// shown.
//
// Threads: main thread only.
class PagesPreview : public QWidget {
    Q_OBJECT

public:
    explicit PagesPreview(AppModel& model, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    void setZoom(double zoom);

    // The cells made now (the pages on screen and near it, and those still holding a
    // picture), in page order (for tests and the benchmark).
    std::vector<PageCell*> cells() const;
    // The cell of a page when it is made now, else null.
    PageCell* cell(std::int64_t pageNumber) const;
    // The number of pages in the grid, and where a page stands in it.
    std::int64_t pageCount() const;
    QRect pageRect(std::int64_t pageNumber) const;
    PageRenderQueue& renderQueue() { return queue_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Takes the model's state now instead of on the next turn of the event loop.
    void refreshNow();
    // Whether the grid shows the model's revision as it is now.
    bool current() const { return !refreshPending_ && !stale_ && contentRevision_ == model_.revision(); }

    // The bytes of page pictures kept beyond those of the pages on screen and a screen
    // around it (for tests).
    void setPictureBudget(std::size_t bytes) { pictureBudget_ = bytes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The page under the middle of the view and how far down it the middle falls, or the
    // end of the grid when the view is there; none at the top, which stays at the top.
    struct ViewAnchor {
        std::int64_t page = 0;
        double fraction = 0;
        bool atEnd = false;
        // The page's first photo: when the report is laid out again, its page is kept in
        // view (the page of that number may hold other photos, or be gone).
        std::optional<Uuid> photo;
    };
    std::optional<ViewAnchor> viewAnchor() const;
    // Scrolls so that the anchor's photo's page, else its page, is in the middle of the
    // view as before.
    void keepInView(const ViewAnchor& anchor);

    void scheduleRefresh();
    void layoutCells();
    // Lays the grid out for the content, keeping the anchor's page in view.
    void placeGrid(const std::optional<ViewAnchor>& anchor);
    // Makes the cells of the pages near the view and lets go those away from it without a
    // picture; places each at its page.
    void placeCells();
    // The positions (page number less one) of the pages whose rows meet `area`: [first, last).
    std::pair<std::int64_t, std::int64_t> pagesIn(const QRect& area) const;
    // The address lookup's symbol at the screen's pixels.
    void drawSymbol();
    // Asks for the pictures of the pages on screen and near it, in that order.
    void requestVisible();
    // Lets the pictures of the pages farthest from the view go while they are over budget.
    void keepPicturesNear();
    // The part of the grid on screen, and that part with a screen more above and below.
    QRect onScreen() const;
    QRect nearScreen() const;
    void updateFooter();

    AppModel& model_;
    double zoom_;
    QLabel* summary_;
    QSlider* slider_;
    QScrollArea* scroll_;
    QWidget* grid_;
    QWidget* footer_;
    QLabel* status_;
    QLabel* symbol_;
    PageRenderQueue queue_;
    std::map<std::int64_t, PageCell*> cells_;
    std::shared_ptr<const ReportContent> content_;
    std::int64_t contentRevision_ = -1;
    std::size_t contentThumbs_ = 0;
    bool refreshPending_ = false;
    // The model moved on while the preview was hidden.
    bool stale_ = false;
    // The grid as last laid out: its columns, the size of a cell and of a page's picture.
    PagePreviewRules::GridGeometry geometry_;
    double cellHeight_ = 0;
    QSizeF thumbnail_;
    int pictureWidth_ = 0;
    // The anchor last kept in view and the scroll position that gave.
    struct Kept {
        ViewAnchor anchor;
        int value = 0;
    };
    std::optional<Kept> kept_;
    std::size_t pictureBudget_;
};

}  // namespace lumograph::app
