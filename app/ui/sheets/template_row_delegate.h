#pragma once

#include <QStyledItemDelegate>

namespace lumograph::app {

// Draws the rows of the templates list: a section heading, or a template's name over its
// detail line (at most two lines). The roles it reads are named here.
//
// Threads: main thread only.
class TemplateRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole, detailRole, headingRole, usersRole };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int textWidth(const QStyleOptionViewItem& option) const;
};

}  // namespace lumograph::app
