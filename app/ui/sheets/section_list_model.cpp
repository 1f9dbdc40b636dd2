/*
 * Mirrors the ids of the report's sections as a flat list and reads their names from the app model
 * when the view asks. Each report change compares the ids and either refreshes the rows or resets
 * them. A drag carries row numbers as text; a drop checks them and hands the move to the app
 * model, whose change signal brings the new order back through follow(). The drop code itself
 * leaves ids_ alone.
 */
#include "section_list_model.h"

#include <QMimeData>

#include <algorithm>
#include <numeric>

#include "list_move.h"

namespace lumograph::app {

SectionListModel::SectionListModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
    for (const ReportSection& section : model_.report().sections) ids_.push_back(section.id);
    connect(&model_, &AppModel::reportChanged, this, &SectionListModel::follow);
}

void SectionListModel::follow() {
    std::vector<Uuid> ids;
    for (const ReportSection& section : model_.report().sections) ids.push_back(section.id);
    // The comparison includes the order, so a reorder resets the rows just as an added or deleted
    // section does.
    if (ids == ids_) {
        // An empty list has no valid first and last index to announce.
        if (!ids_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    ids_ = std::move(ids);
    endResetModel();
}

std::optional<Uuid> SectionListModel::sectionAt(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return ids_[static_cast<std::size_t>(row)];
}

int SectionListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a row has no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

QVariant SectionListModel::data(const QModelIndex& index, int role) const {
    const std::optional<Uuid> id = sectionAt(index.row());
    if (!index.isValid() || !id) return {};
    if (role == idRole) return QString::fromStdString(id->toString());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // Looked up by id, since the report may have lost the section before follow() has run; the
        // value is then empty.
        if (const ReportSection* section = model_.report().section(*id)) return QString::fromStdString(section->name);
    }
    return {};
}

Qt::ItemFlags SectionListModel::flags(const QModelIndex& index) const {
    // Rows are dropped between rows, never onto one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions SectionListModel::supportedDragActions() const { return Qt::MoveAction; }
Qt::DropActions SectionListModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList SectionListModel::mimeTypes() const { return {mimeType}; }

QMimeData* SectionListModel::mimeData(const QModelIndexList& indexes) const {
    QStringList rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.model() == this) rows << QString::number(index.row());
    }
    auto* data = new QMimeData;
    // Rows 0 and 2 travel as "0,2", the form draggedRows() reads back.
    data->setData(mimeType, rows.join(u',').toLatin1());
    return data;
}

std::optional<std::set<int>> SectionListModel::draggedRows(const QMimeData* data) const {
    if (!data || !data->hasFormat(mimeType)) return std::nullopt;
    std::set<int> rows;
    for (const QByteArray& part : data->data(mimeType).split(',')) {
        bool ok = false;
        const int row = part.toInt(&ok);
        // One bad part refuses the whole drag: with three rows, "0,3" fails because the last row
        // is 2. An empty payload splits into one empty part and fails here too.
        if (!ok || row < 0 || row >= rowCount()) return std::nullopt;
        rows.insert(row);
    }
    if (rows.empty()) return std::nullopt;
    return rows;
}

bool SectionListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                       const QModelIndex&) const {
    return action == Qt::MoveAction && draggedRows(data).has_value();
}

bool SectionListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent) {
    if (action != Qt::MoveAction) return false;
    const std::optional<std::set<int>> rows = draggedRows(data);
    if (!rows) return false;
    // A row of 0 or more is the gap to insert at. With -1, a valid parent means the place of that
    // row, and no parent means the empty space, so the end.
    int destination = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount());
    destination = std::clamp(destination, 0, rowCount());
    // A drop that leaves the order as it is changes nothing.
    std::vector<int> order(static_cast<std::size_t>(rowCount()));
    // The move is tried on the plain numbers 0, 1, 2 and so on, and the app model is called only
    // if their order comes out different.
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int> before = order;
    if (listMove(order, *rows, destination) && order != before) model_.moveSections(*rows, destination);
    return false;
}

}  // namespace lumograph::app
