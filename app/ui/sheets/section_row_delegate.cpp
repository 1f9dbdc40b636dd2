/*
 * Turns an index of the sections list into a live SectionRow, found by the id under
 * SectionListModel::idRole, and gives it its size and place. The row works from the model and that
 * id, so the hooks that would carry data between index and editor are empty.
 */
#include "section_row_delegate.h"

#include "section_list_model.h"
#include "section_row.h"

namespace lumograph::app {

SectionRowDelegate::SectionRowDelegate(AppModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

QWidget* SectionRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    const std::optional<Uuid> id = Uuid::parse(index.data(SectionListModel::idRole).toString().toStdString());
    if (!id) return nullptr;
    return new SectionRow(model_, *id, parent);
}

void SectionRowDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

void SectionRowDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void SectionRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

void SectionRowDelegate::paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const {}

QSize SectionRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Measured once from a throwaway row and then kept, so the rows share one height of at least
    // 28 pixels; 0 stands for not yet measured.
    if (rowHeight_ == 0) {
        SectionRow sample(model_, Uuid());
        rowHeight_ = std::max(sample.sizeHint().height(), 28);
    }
    // As narrow as can be: a list row is as wide as the list.
    return {1, rowHeight_};
}

bool SectionRowDelegate::eventFilter(QObject*, QEvent*) { return false; }

}  // namespace lumograph::app
