/*
 * Sets up a single-selection list for moves within itself, opens a widget over each row, and runs
 * the drag itself so that it can choose the picture.
 */
#include "section_list_view.h"

#include <QCursor>
#include <QDrag>
#include <QMimeData>

namespace lumograph::app {

SectionListView::SectionListView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
}

void SectionListView::openRows() {
    if (!model()) return;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        // Skips rows that are already open, so calling this again keeps their widgets.
        if (!isPersistentEditorOpen(index)) openPersistentEditor(index);
    }
}

void SectionListView::startDrag(Qt::DropActions) {
    QModelIndexList indexes;
    for (const QModelIndex& index : selectedIndexes()) {
        // Only rows the model marks as draggable go into the drag; with none, no drag starts.
        if (model()->flags(index) & Qt::ItemIsDragEnabled) indexes << index;
    }
    if (indexes.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(indexes));
    // Null if the row has no open widget, and the drag then gets no picture. The hot spot is the
    // pointer's place within the row, so the picture stays where it was gripped.
    if (QWidget* row = indexWidget(indexes.front())) {
        drag->setPixmap(row->grab());
        drag->setHotSpot(row->mapFromGlobal(QCursor::pos()));
    }
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

}  // namespace lumograph::app
