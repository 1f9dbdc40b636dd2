#include "views/form_group.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace sidelist {

FormGroup::FormGroup(QWidget* parent) : QWidget(parent) {}

void FormGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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
    std::sort(rows.begin(), rows.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Separators start under the text, as in a grouped form.
        const qreal y = (rows[i - 1].bottom() + rows[i].top()) / 2.0 + 0.5;
        painter.drawLine(QPointF(rows[i].left() + 60, y), QPointF(rows[i].right() + 1, y));
    }
}

}  // namespace sidelist
