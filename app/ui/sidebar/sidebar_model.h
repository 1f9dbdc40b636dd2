#pragma once

#include <QAbstractItemModel>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app_model.h"

namespace lumograph::app {

// The sidebar's list as a Qt item model: one top-level row per section of the report, in
// order, each with its photos (Report::photosIn) as child rows. It follows the application
// model in place: after every change of the report or the thumbnails it inserts, removes
// and moves just the rows that changed, so the view keeps its scroll position, current
// row and expansion. An edit of one photo reports the rows whose look changed; a change
// that may alter any row's look (one that renumbers every later photo, a setting)
// reports each section's rows as changed, and a row's look is worked out again when it
// is next asked for: a report of tens of thousands of photos costs what the rows on
// screen cost.
//
// Photos can be dragged to a new place within their own section; the drop calls
// AppModel::movePhotos() and reports itself unhandled, so the view removes nothing: the
// rows move when the report changes.
//
// Threads: main thread only.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // What a photo row shows, worked out from the report, its layout and the thumbnails.
    struct RowLook {
        QString title;
        QString subtitle;
        std::optional<QString> badge;
        bool captioned = false;
        int turns = 0;
        ImageRef thumb;
        // Why the photo cannot be drawn, when it cannot: shown in place of the subtitle,
        // and no thumbnail is waited for.
        std::optional<QString> unreadable;

        friend bool operator==(const RowLook&, const RowLook&) = default;
    };

    // The type of the dragged rows' data: the section, then the photos, one id a line.
    static constexpr const char* mimeType = "application/x-lumograph-sidebar-photos";

    explicit SidebarModel(AppModel& model, QObject* parent = nullptr);
    ~SidebarModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Rows and what they stand for.
    bool isSection(const QModelIndex& index) const;
    std::optional<Uuid> photoID(const QModelIndex& index) const;
    std::optional<Uuid> sectionID(const QModelIndex& index) const;
    QModelIndex photoIndex(const Uuid& photoID) const;
    QModelIndex sectionIndex(const Uuid& sectionID) const;
    // The look of a photo row; null for a section row.
    const RowLook* look(const QModelIndex& index) const;
    // The decoded picture of a row's thumbnail when it is at hand; otherwise none, and
    // picturesWanted() follows on the next turn of the event loop.
    std::optional<PageImage> picture(const RowLook& look) const;
    // Has the thumbnails of these rows decoded in the background, in this order, in place of
    // those asked for before (AppModel::picturesPrepared follows each).
    void prepare(const QModelIndexList& rows) const;
    // A section row's name and its number of photos.
    QString sectionName(const QModelIndex& index) const;
    int sectionCount(const QModelIndex& index) const;

    // True while rows are being inserted, removed or moved to follow the report.
    bool syncing() const { return syncing_; }

Q_SIGNALS:
    // The rows match the report again.
    void synced();
    // A row was drawn without its picture: the view asks for the pictures it shows again.
    void picturesWanted();

private:
    struct Row {
        Uuid id;
        RowLook look;
        // The photo's date and time as written out, and the date and clock they were
        // written from.
        QString dated;
        std::optional<std::pair<DateTime, bool>> datedBy;
        // A "Photo " title as written out, and the number it was written for.
        QString numbered;
        std::optional<std::int64_t> numberedBy;
        // Whether `look.thumb` is the model's thumbnail of the photo, kept so by
        // syncThumbs(): a look worked out again does not look it up.
        bool thumbKnown = false;
        // The generation of looks `look` was worked out for (see looks_).
        std::uint64_t lookedAt = 0;
    };
    struct SectionNode {
        Uuid id;
        QString name;
        int shownCount = 0;
        std::vector<Row> rows;
    };

    // Inserts, removes and moves rows to match the report.
    void syncRows();
    void syncSections();
    void syncPhotos();
    // After an edit of one photo, works out the looks of the rows it can change and reports
    // those that changed; after any other change, begins a new generation of looks and
    // reports every row.
    void syncLooks(bool revisionMoved = false);
    // Gives each row its thumbnail as the model holds it now.
    void syncThumbs();
    RowLook lookOf(const Report& report, const ReportLayout& layout, const ReportPhoto& photo, Row& row) const;
    // The row's look, worked out again first when it is of an older generation.
    const RowLook& currentLook(const Row& row) const;
    int positionOf(const SectionNode* node) const;
    const SectionNode* nodeOf(const QModelIndex& index) const;
    const Row* rowOf(const QModelIndex& index) const;

    AppModel& model_;
    std::vector<std::unique_ptr<SectionNode>> sections_;
    bool syncing_ = false;
    // The layout the looks were last worked out from in full.
    std::int64_t syncedGeneration_ = -1;
    // The generation of looks: a change that may alter any row's look begins a new one,
    // and a row of an older one is worked out again when its look is asked for.
    std::uint64_t looks_ = 1;
    // Where each photo of the report is, for the revision it was found for.
    mutable std::unordered_map<Uuid, std::size_t> places_;
    mutable std::int64_t placesRevision_ = -1;
    // Gathers the rows drawn without their pictures in one turn of the event loop into one
    // picturesWanted().
    QTimer* wanted_ = nullptr;
};

}  // namespace lumograph::app
