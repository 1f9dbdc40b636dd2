#pragma once

#include <QAbstractListModel>

#include <optional>
#include <vector>

#include "app_model.h"

namespace lumograph::app {

// The report's sections as list rows, for the sections sheet. A rename keeps the rows
// (their editors stay open and follow the model themselves); any other change of the
// section list resets them. Rows are moved by dragging them within their own list: a
// drop asks the model to move the sections and reports that it moved nothing itself, so
// the view removes no rows after the drag.
//
// Threads: main thread only.
class SectionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int idRole = Qt::UserRole;
    static inline const QString mimeType = QStringLiteral("application/x-lumograph-section-rows");

    explicit SectionListModel(AppModel& model, QObject* parent = nullptr);

    std::optional<Uuid> sectionAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // Moves the dragged sections to the drop place; always false: no row was moved here.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    void follow();
    std::optional<std::set<int>> draggedRows(const QMimeData* data) const;

    AppModel& model_;
    std::vector<Uuid> ids_;
};

}  // namespace lumograph::app
