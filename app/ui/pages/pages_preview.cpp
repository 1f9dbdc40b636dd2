#include "pages_preview.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "process_memory.h"
#include "wheel_guard.h"

namespace lumograph::app {

using namespace PagePreviewRules;

namespace {

// The bytes of page pictures kept, those of the pages on screen and a screen around
// included: a few screens of pages at the largest size. Only pictures away from the view
// are let go for it.
constexpr std::size_t defaultPictureBudget = 48 * 1024 * 1024;

// The address lookup's symbol: the desktop theme's location icon, else our own drawing,
// in the colour of the text beside it.
//
//   symbol     theme name       our drawing
//   location   mark-location    icons/location.svg
QPixmap locationSymbol(int size, const QColor& color, double ratio) {
    const QIcon icon = QIcon::fromTheme(QStringLiteral("mark-location"), QIcon(QStringLiteral(":/pages/icons/location.svg")));
    const int pixels = static_cast<int>(std::lround(size * ratio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    icon.paint(&painter, QRect(0, 0, pixels, pixels));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace

PagesPreview::PagesPreview(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), zoom_(zoomFromSetting(QSettings().value(zoomKey))), pictureBudget_(defaultPictureBudget) {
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
    scroll_->installEventFilter(this);
    column->addWidget(scroll_, 1);

    footer_ = new QWidget(this);
    auto* footerColumn = new QVBoxLayout(footer_);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(divider(footer_));
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(16, 10, 16, 10);
    statusRow->setSpacing(6);
    status_ = new QLabel(footer_);
    status_->setObjectName("lookupStatus");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setForegroundRole(QPalette::PlaceholderText);
    symbol_ = new QLabel(footer_);
    symbol_->setObjectName("lookupSymbol");
    const int symbolSize = QFontMetrics(status_->font()).height();
    symbol_->setFixedSize(symbolSize, symbolSize);
    drawSymbol();
    statusRow->addWidget(symbol_, 0, Qt::AlignTop);
    statusRow->addWidget(status_, 1);
    footerColumn->addLayout(statusRow);
    column->addWidget(footer_);

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        QSettings().setValue(zoomKey, static_cast<double>(value));
        setZoom(value);
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { requestVisible(); });
    connect(&queue_, &PageRenderQueue::rendered, this,
            [this](std::int64_t number, PagePreviewRules::RenderKey key, QImage image) {
                auto found = cells_.find(number);
                if (found == cells_.end()) return;
                found->second->takePicture(key, std::move(image));
                keepPicturesNear();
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

PageCell* PagesPreview::cell(std::int64_t pageNumber) const {
    auto found = cells_.find(pageNumber);
    return found == cells_.end() ? nullptr : found->second;
}

std::int64_t PagesPreview::pageCount() const {
    return content_ ? static_cast<std::int64_t>(content_->layout->pages.size()) : 0;
}

QRect PagesPreview::pageRect(std::int64_t pageNumber) const {
    const std::int64_t index = pageNumber - 1;
    if (index < 0 || index >= pageCount()) return {};
    const auto columns = static_cast<std::int64_t>(std::max(1, geometry_.columns));
    const double x = geometry_.left + static_cast<double>(index % columns) * (geometry_.columnWidth + gridSpacing);
    const double y = gridPadding + static_cast<double>(index / columns) * (cellHeight_ + gridSpacing);
    return QRectF(x, y, geometry_.columnWidth, cellHeight_).toAlignedRect();
}

std::pair<std::int64_t, std::int64_t> PagesPreview::pagesIn(const QRect& area) const {
    const std::int64_t count = pageCount();
    const double pitch = cellHeight_ + gridSpacing;
    if (count == 0 || !(pitch > 0) || area.isEmpty()) return {0, 0};
    const auto columns = static_cast<std::int64_t>(std::max(1, geometry_.columns));
    const std::int64_t rows = (count + columns - 1) / columns;
    // A row meets the area when its cell (with a pixel for rounding) reaches into it.
    const auto firstRow = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor((area.top() - gridPadding - cellHeight_ - 1) / pitch)) + 1, 0, rows);
    const auto lastRow = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor((area.bottom() + 1 - gridPadding) / pitch)) + 1, firstRow, rows);
    return {firstRow * columns, std::min(count, lastRow * columns)};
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
    // Out of sight nothing is followed: the preview catches up when it is shown.
    if (!isVisible() && content_) {
        stale_ = true;
        return;
    }
    stale_ = false;
    const ReportLayout& layout = model_.layout();
    summary_->setText(summary(layout, model_.report().settings));
    // Where the view is, read from the grid as it stands, before the content changes.
    const std::optional<ViewAnchor> anchor = viewAnchor();
    if (contentRevision_ != model_.revision() || contentThumbs_ != model_.thumbs().size() || !content_) {
        // The grid needs the layout alone; each drawing gets the photos of its pages.
        content_ = std::make_shared<const ReportContent>(model_.content({}));
        contentRevision_ = model_.revision();
        contentThumbs_ = model_.thumbs().size();
    }
    placeGrid(anchor);
}

void PagesPreview::layoutCells() { placeGrid(viewAnchor()); }

void PagesPreview::placeGrid(const std::optional<ViewAnchor>& anchor) {
    // The cells were made for the content's layout; the model may have moved on since
    // (a refresh is then pending), so the grid follows the content, never the model.
    if (!content_) return;
    const ReportLayout& layout = *content_->layout;
    thumbnail_ = thumbnailSize(layout, zoom_);
    const double viewportWidth = scroll_->viewport()->width();
    geometry_ = grid(viewportWidth, thumbnail_.width());
    cellHeight_ = PageCell::heightFor(thumbnail_, font());
    pictureWidth_ = pictureSize(thumbnail_, devicePixelRatioF()).width();
    const std::size_t rows =
        layout.pages.empty() ? 0 : (layout.pages.size() + geometry_.columns - 1) / static_cast<std::size_t>(geometry_.columns);
    const double height = 2 * gridPadding + rows * cellHeight_ + (rows > 0 ? (rows - 1) * gridSpacing : 0);
    grid_->resize(static_cast<int>(viewportWidth), static_cast<int>(std::ceil(height)));
    if (anchor) keepInView(*anchor);
    requestVisible();
}

void PagesPreview::placeCells() {
    if (!content_) return;
    const std::vector<ReportPage>& pages = content_->layout->pages;
    const auto count = static_cast<std::int64_t>(pages.size());
    // Hidden, no cell is needed: they come back with the preview.
    const auto [first, last] = isVisible() ? pagesIn(nearScreen()) : std::pair<std::int64_t, std::int64_t>{0, 0};
    for (auto it = cells_.begin(); it != cells_.end();) {
        const std::int64_t index = it->first - 1;
        const bool near = index >= first && index < last;
        if (index >= count || (!near && it->second->picture().isNull())) {
            delete it->second;
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::int64_t index = first; index < last; ++index) {
        PageCell*& cell = cells_[index + 1];
        if (cell == nullptr) {
            cell = new PageCell(model_, grid_);
            cell->show();
        }
    }
    for (auto& [number, cell] : cells_) {
        const ReportPage& page = pages[static_cast<std::size_t>(number - 1)];
        const RenderKey key{contentRevision_, static_cast<std::int64_t>(contentThumbs_), page.number, pictureWidth_};
        const QRect box = pageRect(number);
        if (key == cell->wanted() && box == cell->geometry() && cell->page().number == page.number) continue;
        cell->setGeometry(box);
        cell->setPage(page, thumbnail_, key);
    }
}

QRect PagesPreview::onScreen() const {
    return QRect(QPoint(0, scroll_->verticalScrollBar()->value()), scroll_->viewport()->size());
}

QRect PagesPreview::nearScreen() const {
    const QRect screen = onScreen();
    return screen.adjusted(0, -screen.height(), 0, screen.height());
}

void PagesPreview::requestVisible() {
    placeCells();
    if (!content_ || !isVisible()) return;
    const QRect screen = onScreen();
    const QRect near = nearScreen();
    // The cells are in page order, which is the grid's order: on screen top to bottom, then
    // below going down, then above going up.
    std::vector<PageCell*> wanted;
    for (auto& [number, cell] : cells_) {
        if (near.intersects(cell->geometry()) && !cell->drawn()) wanted.push_back(cell);
    }
    // What these pages are drawn from: the content's report holds their photos only. The
    // model may have moved on (a refresh is then pending, and asks again).
    std::shared_ptr<const ReportContent> content;
    if (!wanted.empty() && current()) {
        std::vector<const ReportPage*> pages;
        for (PageCell* cell : wanted) pages.push_back(&cell->page());
        content = std::make_shared<const ReportContent>(model_.content(pages));
    }
    std::vector<PageRenderQueue::Request> shown, below, above;
    for (PageCell* cell : content ? wanted : std::vector<PageCell*>{}) {
        const QRect box = cell->geometry();
        PageRenderQueue::Request request{cell->page(), content, static_cast<int>(cell->wanted().width), cell->wanted()};
        if (screen.intersects(box)) {
            shown.push_back(std::move(request));
        } else if (box.top() >= screen.bottom()) {
            below.push_back(std::move(request));
        } else {
            above.push_back(std::move(request));
        }
    }
    shown.insert(shown.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
    shown.insert(shown.end(), std::make_move_iterator(above.rbegin()), std::make_move_iterator(above.rend()));
    queue_.want(std::move(shown));
    keepPicturesNear();
}

void PagesPreview::keepPicturesNear() {
    std::size_t bytes = 0;
    // Cells with a picture outside the near screen, by their distance from the view.
    std::vector<std::pair<long, std::int64_t>> far;
    const QRect near = nearScreen();
    const long middle = onScreen().center().y();
    for (auto& [number, cell] : cells_) {
        const QImage& picture = cell->picture();
        if (picture.isNull()) continue;
        bytes += static_cast<std::size_t>(picture.sizeInBytes());
        const QRect box = cell->geometry();
        if (!isVisible() || !near.intersects(box)) far.emplace_back(std::abs(box.center().y() - middle), number);
    }
    if (bytes <= pictureBudget_ && isVisible()) return;
    std::sort(far.begin(), far.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [distance, number] : far) {
        if (bytes <= pictureBudget_ && isVisible()) break;
        PageCell* cell = cells_.at(number);
        bytes -= static_cast<std::size_t>(cell->picture().sizeInBytes());
        // A page away from the view keeps no cell without its picture.
        cells_.erase(number);
        delete cell;
    }
}

void PagesPreview::updateFooter() {
    const std::optional<QString>& status = model_.lookupStatus();
    footer_->setVisible(status.has_value());
    status_->setText(status.value_or(QString()));
}

std::optional<PagesPreview::ViewAnchor> PagesPreview::viewAnchor() const {
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (bar->value() <= bar->minimum()) return std::nullopt;
    if (bar->value() >= bar->maximum()) return ViewAnchor{.page = 0, .fraction = 0, .atEnd = true, .photo = std::nullopt};
    // Unscrolled since the last change: the same page (or photo), so that a slider dragged
    // through many sizes, or photos a page changed again, does not drift from page to page.
    if (kept_ && kept_->value == bar->value() &&
        (kept_->anchor.photo || (kept_->anchor.page >= 1 && kept_->anchor.page <= pageCount()))) {
        return kept_->anchor;
    }
    const QPoint middle(scroll_->viewport()->width() / 2, bar->value() + scroll_->viewport()->height() / 2);
    std::optional<ViewAnchor> anchor;
    long nearest = std::numeric_limits<long>::max();
    // The nearest page is in the rows at the middle or next to them.
    const auto [first, last] = pagesIn(QRect(0, middle.y(), 1, 1).adjusted(0, -static_cast<int>(cellHeight_) - 1, 0,
                                                                          static_cast<int>(cellHeight_) + 1));
    for (std::int64_t index = first; index < last; ++index) {
        const std::int64_t number = index + 1;
        const QRect box = pageRect(number);
        const long dx = std::max({box.left() - middle.x(), 0, middle.x() - box.right()});
        const long dy = std::max({box.top() - middle.y(), 0, middle.y() - box.bottom()});
        if (dx * dx + dy * dy >= nearest) continue;
        nearest = dx * dx + dy * dy;
        const double fraction = static_cast<double>(middle.y() - box.top()) / std::max(1, box.height());
        anchor = ViewAnchor{.page = number, .fraction = std::clamp(fraction, 0.0, 1.0), .atEnd = false, .photo = std::nullopt};
        const ReportPage& page = content_->layout->pages[static_cast<std::size_t>(index)];
        if (!page.slots.empty()) anchor->photo = page.slots.front().item.first;
    }
    return anchor;
}

void PagesPreview::keepInView(const ViewAnchor& anchor) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    if (anchor.atEnd) {
        bar->setValue(bar->maximum());
    } else if (anchor.page >= 1 && pageCount() > 0) {
        std::int64_t page = anchor.page;
        if (anchor.photo) {
            const auto& pageOf = content_->layout->pageOf;
            if (auto found = pageOf.find(*anchor.photo); found != pageOf.end()) page = found->second;
        }
        // A page past the end of a shorter grid: its last page.
        const QRect box = pageRect(std::min(page, pageCount()));
        const double middle = box.top() + anchor.fraction * box.height();
        bar->setValue(static_cast<int>(std::lround(middle - scroll_->viewport()->height() / 2.0)));
    }
    kept_ = Kept{anchor, bar->value()};
}

bool PagesPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutCells();
    if (watched == scroll_ && event->type() == QEvent::KeyPress) {
        // Home and End, also with Ctrl, go to the first and the last page.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
            QScrollBar* bar = scroll_->verticalScrollBar();
            bar->setValue(key->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PagesPreview::drawSymbol() {
    symbol_->setPixmap(locationSymbol(symbol_->height(), status_->palette().color(QPalette::PlaceholderText),
                                      devicePixelRatioF()));
}

void PagesPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Out of sight (another mode, not a minimised window) the pages cost nothing: no
    // drawing waits, no picture stays.
    if (event->spontaneous()) return;
    queue_.want({});
    keepPicturesNear();
    placeCells();
    ProcessMemory::giveBack();
}

void PagesPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) {
        refreshNow();
    } else {
        requestVisible();
    }
    drawSymbol();
    // On a screen of another scale the pages and the symbol are drawn again at its pixels.
    if (QWindow* handle = window()->windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, &PagesPreview::layoutCells, Qt::UniqueConnection);
        connect(handle, &QWindow::screenChanged, this, &PagesPreview::drawSymbol, Qt::UniqueConnection);
    }
}

}  // namespace lumograph::app
