#include "pages_preview.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "wheel_guard.h"

namespace lumograph::app {

using namespace PagePreviewRules;

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace

PagesPreview::PagesPreview(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), zoom_(zoomFromSetting(QSettings().value(zoomKey))) {
    setObjectName("pagesPreview");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    summary_ = new QLabel(toolbar);
    summary_->setObjectName("pagesSummary");
    summary_->setTextFormat(Qt::PlainText);
    summary_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(summary_);
    row->addStretch(1);
    auto* sliderLabel = new QLabel(QStringLiteral("Page size"), toolbar);
    row->addWidget(sliderLabel);
    slider_ = new QSlider(Qt::Horizontal, toolbar);
    slider_->setObjectName("pageSizeSlider");
    wheel_guard::guard(*slider_, wheel_guard::WhileFocused::turns);
    slider_->setAccessibleName(QStringLiteral("Preview size"));
    slider_->setRange(minimumZoom, maximumZoom);
    slider_->setFixedWidth(140);
    slider_->setValue(static_cast<int>(std::lround(std::clamp<double>(zoom_, minimumZoom, maximumZoom))));
    sliderLabel->setBuddy(slider_);
    row->addWidget(slider_);
    column->addWidget(toolbar);
    column->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("pagesScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette under = scroll_->palette();
    under.setColor(QPalette::Window, under.color(QPalette::Window).darker(112));
    scroll_->setPalette(under);
    scroll_->setBackgroundRole(QPalette::Window);
    grid_ = new QWidget;
    grid_->setObjectName("pagesGrid");
    grid_->setAutoFillBackground(false);
    scroll_->setWidget(grid_);
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);

    footer_ = new QWidget(this);
    auto* footerColumn = new QVBoxLayout(footer_);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(divider(footer_));
    status_ = new QLabel(footer_);
    status_->setObjectName("lookupStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setForegroundRole(QPalette::PlaceholderText);
    status_->setContentsMargins(16, 10, 16, 10);
    footerColumn->addWidget(status_);
    column->addWidget(footer_);

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        QSettings().setValue(zoomKey, static_cast<double>(value));
        setZoom(value);
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { requestVisible(); });
    connect(&queue_, &PageRenderQueue::rendered, this,
            [this](std::int64_t number, PagePreviewRules::RenderKey key, QImage image) {
                auto found = cells_.find(number);
                if (found != cells_.end()) found->second->takePicture(key, std::move(image));
            });
    for (auto signal : {&AppModel::revisionChanged, &AppModel::thumbsChanged, &AppModel::reportChanged}) {
        connect(&model_, signal, this, [this] { scheduleRefresh(); });
    }
    connect(&model_, &AppModel::lookupStatusChanged, this, [this] { updateFooter(); });
    updateFooter();
    refreshNow();
}

void PagesPreview::setZoom(double zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    layoutCells();
}

std::vector<PageCell*> PagesPreview::cells() const {
    std::vector<PageCell*> list;
    for (const auto& [number, cell] : cells_) list.push_back(cell);
    return list;
}

void PagesPreview::scheduleRefresh() {
    // One command may change several fields; the grid follows once per turn of the loop.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshPending_) refreshNow();
    });
}

void PagesPreview::refreshNow() {
    refreshPending_ = false;
    const ReportLayout& layout = model_.layout();
    summary_->setText(summary(layout, model_.report().settings));
    if (contentRevision_ != model_.revision() || contentThumbs_ != model_.thumbs().size() || !content_) {
        content_ = std::make_shared<const ReportContent>(model_.content());
        contentRevision_ = model_.revision();
        contentThumbs_ = model_.thumbs().size();
    }
    // Cells follow page numbers, so a page keeps its picture while the report changes.
    std::map<std::int64_t, PageCell*> kept;
    for (const ReportPage& page : content_->layout.pages) {
        auto found = cells_.find(page.number);
        PageCell* cell = found != cells_.end() ? found->second : new PageCell(model_, grid_);
        if (found != cells_.end()) cells_.erase(found);
        kept[page.number] = cell;
        cell->setVisible(true);
    }
    for (auto& [number, cell] : cells_) delete cell;
    cells_ = std::move(kept);
    layoutCells();
}

void PagesPreview::layoutCells() {
    // The cells were made for the content's layout; the model may have moved on since
    // (a refresh is then pending), so the grid follows the content, never the model.
    if (!content_) return;
    const ReportLayout& layout = content_->layout;
    const QSizeF thumbnail = thumbnailSize(layout, zoom_);
    const double viewportWidth = scroll_->viewport()->width();
    const GridGeometry geometry = grid(viewportWidth, thumbnail.width());
    const double cellHeight = PageCell::heightFor(thumbnail, font());
    std::size_t index = 0;
    for (const ReportPage& page : layout.pages) {
        PageCell* cell = cells_.at(page.number);
        const int column = static_cast<int>(index % static_cast<std::size_t>(geometry.columns));
        const int row = static_cast<int>(index / static_cast<std::size_t>(geometry.columns));
        const double x = geometry.left + column * (geometry.columnWidth + gridSpacing);
        const double y = gridPadding + row * (cellHeight + gridSpacing);
        cell->setGeometry(QRectF(x, y, geometry.columnWidth, cellHeight).toAlignedRect());
        const RenderKey key{contentRevision_, static_cast<std::int64_t>(contentThumbs_), page.number,
                            static_cast<std::int64_t>(thumbnail.width())};
        cell->setPage(page, thumbnail, key);
        ++index;
    }
    const std::size_t rows =
        layout.pages.empty() ? 0 : (layout.pages.size() + geometry.columns - 1) / static_cast<std::size_t>(geometry.columns);
    const double height = 2 * gridPadding + rows * cellHeight + (rows > 0 ? (rows - 1) * gridSpacing : 0);
    grid_->resize(static_cast<int>(viewportWidth), static_cast<int>(std::ceil(height)));
    requestVisible();
}

void PagesPreview::requestVisible() {
    if (!content_) return;
    const QRect visible(QPoint(0, scroll_->verticalScrollBar()->value()), scroll_->viewport()->size());
    for (auto& [number, cell] : cells_) {
        if (!visible.intersects(cell->geometry())) continue;
        if (cell->requested && *cell->requested == cell->wanted()) continue;
        if (cell->shown() && *cell->shown() == cell->wanted()) continue;
        cell->requested = cell->wanted();
        // Drawn at twice the width for sharp pictures on any screen, then brought to this
        // screen's pixels on the worker.
        const double ratio = devicePixelRatioF();
        const int shown = static_cast<int>(std::lround(PagePreviewRules::thumbnailSize(content_->layout, zoom_).width() * ratio));
        queue_.request(cell->page(), content_, static_cast<int>(cell->wanted().width * 2), cell->wanted(), true, shown);
    }
}

void PagesPreview::updateFooter() {
    const std::optional<QString>& status = model_.lookupStatus();
    footer_->setVisible(status.has_value());
    status_->setText(status.value_or(QString()));
}

bool PagesPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutCells();
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumograph::app
