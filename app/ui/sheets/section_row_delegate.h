#pragma once

#include <QStyledItemDelegate>

#include "app_model.h"

namespace lumograph::app {

// Makes each row of the sections list a SectionRow, opened as the row's persistent
// editor. The row writes to the model itself, so the delegate commits nothing and leaves
// every key to the row: Return and Escape reach the sheet, as in any other field.
//
// Threads: main thread only.
class SectionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    SectionRowDelegate(AppModel& model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // The row's editor draws it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppModel& model_;
    mutable int rowHeight_ = 0;
};

}  // namespace lumograph::app
