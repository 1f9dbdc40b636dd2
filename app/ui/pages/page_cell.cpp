#include "page_cell.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace lumograph::app {

namespace {

QFont captionFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(std::max(8.0, base.pointSizeF() - 1));
    return font;
}

}  // namespace

PageCell::PageCell(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
}

double PageCell::heightFor(QSizeF thumbnail, const QFont& font) {
    return thumbnail.height() + PagePreviewRules::captionGap + QFontMetricsF(captionFont(font)).height() + 4;
}

void PageCell::setPage(const ReportPage& page, QSizeF thumbnail, const PagePreviewRules::RenderKey& key) {
    // Only what shows now is painted again: a new picture repaints when it arrives.
    const bool sizeChanged = thumbnail != thumbnail_;
    const bool captionChanged = PagePreviewRules::captionText(page) != PagePreviewRules::captionText(page_);
    page_ = page;
    thumbnail_ = thumbnail;
    wanted_ = key;
    const QString label = PagePreviewRules::accessibilityText(page, model_.report().settings.title);
    if (label != accessibleName()) setAccessibleName(label);
    if (sizeChanged) updateGeometry();
    if (sizeChanged || captionChanged) update();
}

void PageCell::takePicture(const PagePreviewRules::RenderKey& key, QImage image) {
    if (!(key == wanted_)) return;
    picture_ = std::move(image);
    shown_ = key;
    update();
}

QRectF PageCell::thumbnailRect() const {
    return QRectF((width() - thumbnail_.width()) / 2, 0, thumbnail_.width(), thumbnail_.height());
}

void PageCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = thumbnailRect();
    // A soft shadow: black at 0.22, about 3 points of blur, 2 points down.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.22 * 255 / (ring + 1))));
        painter.drawRoundedRect(box.translated(0, 2).adjusted(-ring, -ring, ring, ring), ring, ring);
    }
    if (picture_.isNull()) {
        painter.fillRect(box, Qt::white);
    } else {
        picture_.setDevicePixelRatio(static_cast<double>(picture_.width()) / std::max(1.0, box.width()));
        painter.drawImage(box, picture_);
    }
    painter.setFont(captionFont(font()));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QRectF caption(0, box.bottom() + PagePreviewRules::captionGap, width(), height() - box.bottom());
    painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop, PagePreviewRules::captionText(page_));
}

void PageCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (thumbnailRect().contains(event->position())) openFirstPhoto();
}

void PageCell::openFirstPhoto() {
    if (page_.slots.empty()) return;
    model_.focus(page_.slots.front().item.id());
}

}  // namespace lumograph::app
