#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QWidget>

#include <map>
#include <memory>

#include "app_model.h"
#include "page_cell.h"
#include "page_render_queue.h"

namespace lumograph::app {

// The detail pane's pages mode: a line of figures and the page-size slider, the laid-out
// report as a scrolling grid of page thumbnails, and the address lookup's status under it.
// Pages are drawn on worker threads from a copy of the report; only pages on screen are
// asked for, and a page keeps its picture until a newer one is drawn.
//
// Threads: main thread only.
class PagesPreview : public QWidget {
    Q_OBJECT

public:
    explicit PagesPreview(AppModel& model, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    void setZoom(double zoom);

    // The cells, in page order (for tests and the benchmark).
    std::vector<PageCell*> cells() const;
    PageRenderQueue& renderQueue() { return queue_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Takes the model's state now instead of on the next turn of the event loop.
    void refreshNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void layoutCells();
    void requestVisible();
    void updateFooter();

    AppModel& model_;
    double zoom_;
    QLabel* summary_;
    QSlider* slider_;
    QScrollArea* scroll_;
    QWidget* grid_;
    QWidget* footer_;
    QLabel* status_;
    PageRenderQueue queue_;
    std::map<std::int64_t, PageCell*> cells_;
    std::shared_ptr<const ReportContent> content_;
    std::int64_t contentRevision_ = -1;
    std::size_t contentThumbs_ = 0;
    bool refreshPending_ = false;
};

}  // namespace lumograph::app
