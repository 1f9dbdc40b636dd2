/*
 * Draws a photo or its placeholder over a soft shadow. The setters keep the picture, turns, box
 * and reason, and placeMarks() chooses between the busy bar and the reason from them. paintEvent()
 * scales the picture when first needed and keeps the result until the picture or the frame's size
 * in device pixels changes.
 */
#include "photo_box.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace lumograph::app {

PhotoBox::PhotoBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("photoBox"));
    setAccessibleName(QStringLiteral("Photo"));
    busy_ = new QProgressBar(this);
    busy_->setObjectName(QStringLiteral("photoLoading"));
    // An empty range makes the bar show activity without a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(96, 8);
    unreadable_ = new QLabel(this);
    unreadable_->setObjectName(QStringLiteral("photoUnreadable"));
    unreadable_->setTextFormat(Qt::PlainText);
    unreadable_->setWordWrap(true);
    unreadable_->setAlignment(Qt::AlignCenter);
    unreadable_->setForegroundRole(QPalette::PlaceholderText);
    unreadable_->hide();
}

void PhotoBox::setUnreadable(const std::optional<QString>& reason) {
    unreadable_->setText(reason.value_or(QString()));
    placeMarks();
}

void PhotoBox::placeMarks() {
    const bool empty = image_.isNull() && box_.width() > 0 && box_.height() > 0;
    // The label's own text is the state: empty means the picture is still awaited.
    const bool unreadable = empty && !unreadable_->text().isEmpty();
    busy_->move((width() - busy_->width()) / 2, (height() - busy_->height()) / 2);
    busy_->setVisible(empty && !unreadable);
    const int margin = shadowMargin + 12;
    unreadable_->setGeometry(rect().adjusted(margin, margin, -margin, -margin));
    unreadable_->setVisible(unreadable);
}

void PhotoBox::setPicture(const QImage& image, int quarterTurns) {
    // Copies of one image share a cache key, so setting the same picture again keeps the scaled
    // one.
    if (image.cacheKey() != image_.cacheKey() || image.isNull() != image_.isNull()) scaled_ = QPixmap();
    image_ = image;
    // The mask brings any count into 0 to 3: 5 becomes 1 and -1 becomes 3.
    turns_ = quarterTurns & 3;
    placeMarks();
    update();
}

void PhotoBox::setBox(const QRectF& box) {
    box_ = box;
    // Rounds outward to whole pixels: a box from x 10.4 to 110.6 becomes 10 to 111, and with the
    // margin 4 to 117.
    const QRect outer = box.toAlignedRect().adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin);
    setGeometry(outer);
    // Must follow setGeometry(), because the marks are placed by the widget's new size.
    placeMarks();
    setVisible(box.width() > 0 && box.height() > 0);
    update();
}

void PhotoBox::paintEvent(QPaintEvent*) {
    if (box_.width() <= 0 || box_.height() <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF inner = box_.translated(-QPointF(geometry().topLeft()));

    // The shadow: black at 0.2 at its heart, fading out over 4 points, 2 points down.
    constexpr int radius = 4;
    painter.setPen(Qt::NoPen);
    // Five stacked shapes, each of alpha 10: all overlap under the box, and only the largest
    // reaches the outer edge.
    for (int i = radius; i >= 0; --i) {
        QColor shade(0, 0, 0, static_cast<int>(std::lround(0.2 * 255 / (radius + 1))));
        painter.setBrush(shade);
        const QRectF ring = inner.translated(0, 2).adjusted(-i, -i, i, i);
        painter.drawRoundedRect(ring, i, i);
    }

    if (image_.isNull()) {
        // The opaque fill covers the shadow, which is drawn under the box too.
        painter.fillRect(inner, palette().color(QPalette::Window));
        QColor faint = palette().color(QPalette::Text);
        faint.setAlphaF(0.1);
        painter.fillRect(inner, faint);
        return;
    }
    // The frame before the turn: width by height, exchanged for a photo on its side.
    const bool onSide = (turns_ & 1) != 0;
    // A 300 by 200 box with one turn gets a 200 by 300 frame, which the rotation lays over the
    // box.
    const QSizeF frame = onSide ? QSizeF(inner.height(), inner.width()) : inner.size();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, static_cast<int>(std::lround(frame.width() * ratio))),
                       std::max(1, static_cast<int>(std::lround(frame.height() * ratio))));
    if (scaled_.isNull() || scaled_.size() != pixels || scaledKey_ != image_.cacheKey()) {
        scaled_ = QPixmap::fromImage(image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
        scaledKey_ = image_.cacheKey();
    }
    // With the origin at the box's centre, the rotation turns the picture in place.
    painter.translate(inner.center());
    painter.rotate(90.0 * turns_);
    painter.drawPixmap(QRectF(-frame.width() / 2, -frame.height() / 2, frame.width(), frame.height()), scaled_,
                       QRectF(QPointF(0, 0), QSizeF(scaled_.size())));
}

}  // namespace lumograph::app
