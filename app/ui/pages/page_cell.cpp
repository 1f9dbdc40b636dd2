#include "page_cell.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>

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

void PageCell::dropPicture() {
    if (picture_.isNull() && !shown_) return;
    picture_ = QImage();
    shown_.reset();
    update();
}

QRectF PageCell::thumbnailRect() const {
    return QRectF((width() - thumbnail_.width()) / 2, 0, thumbnail_.width(), thumbnail_.height());
}

void PageCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The page starts on a whole device pixel and its picture, drawn at the thumbnail's
    // width in device pixels, is copied there pixel for pixel: any scaling would soften it.
    // A picture of another width (the page size has just changed, its new picture is
    // still being drawn) is stretched to the box meanwhile.
    const double ratio = painter.device()->devicePixelRatioF();
    const QTransform toDevice = painter.deviceTransform();
    const QPointF corner = toDevice.map(thumbnailRect().topLeft());
    QSize pixels = PagePreviewRules::pictureSize(thumbnail_, ratio);
    const bool exact = !picture_.isNull() && picture_.width() == pixels.width();
    if (exact) pixels = picture_.size();
    const QRectF box = toDevice.inverted().mapRect(
        QRectF(QPointF(std::round(corner.x()), std::round(corner.y())), QSizeF(pixels)));
    // A soft shadow: black at 0.22, about 3 points of blur, 2 points down.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.22 * 255 / (ring + 1))));
        painter.drawRoundedRect(box.translated(0, 2).adjusted(-ring, -ring, ring, ring), ring, ring);
    }
    // White under the picture too: a page may not quite cover its last row of pixels.
    painter.fillRect(box, Qt::white);
    if (exact) {
        picture_.setDevicePixelRatio(ratio);
        painter.drawImage(box.topLeft(), picture_);
    } else if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
