/*
 * Paints a rounded panel behind a widget's direct children and a thin line between each two
 * neighbouring visible ones. The lines come from the children's geometry at paint time, so the
 * group keeps no list of rows.
 */
#include "sidelist/views/form_group.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace sidelist {

FormGroup::FormGroup(int separatorIndent, QWidget* parent)
    : QWidget(parent), separatorIndent_(separatorIndent) {}

void FormGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide border stroke wholly inside the widget instead of half
    // clipped.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(panel, 8, 8);
    painter.fillPath(path, palette().color(QPalette::Base));
    QColor border = palette().color(QPalette::Text);
    border.setAlphaF(0.12);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    std::vector<QRect> rows;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) rows.push_back(child->geometry());
    }
    // Children come in the order they were added or raised, so they are sorted by position before
    // neighbours are paired.
    std::sort(rows.begin(), rows.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // QRect::bottom() is the last row of pixels inside: a row ending at 39 and one starting at
        // 41 give 40.5, the middle of the free pixel between them.
        const qreal y = (rows[i - 1].bottom() + rows[i].top()) / 2.0 + 0.5;
        painter.drawLine(QPointF(rows[i].left() + separatorIndent_, y), QPointF(qMin(rows[i].right() + 1, width() - 1), y));
    }
}

}  // namespace sidelist
