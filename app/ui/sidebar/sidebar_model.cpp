/*
 * Presents the report as a two-level tree, sections with their photos, and keeps it in step with
 * the AppModel by small inserts, moves and removals rather than resets. A section's index has a
 * null internal pointer and a photo's index points to its section's node; the lookups rest on
 * that. Rows follow the report at once, while what a row shows is cached and worked out when asked
 * for: syncLooks moves the counter looks_, and currentLook refreshes a row whose lookedAt is
 * behind it. A drop changes only the AppModel, and the new order comes back through syncRows.
 */
#include "sidebar_model.h"

#include <QMimeData>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "sidebar_texts.h"

namespace lumograph::app {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The dragged rows: their section and their photos.
struct DraggedRows {
    Uuid section;
    std::vector<Uuid> photos;
};

// Reads what mimeData wrote: the section's id on the first line, then one photo id a line. It
// gives nothing for a missing format or malformed data, so callers need to check just the
// optional.
std::optional<DraggedRows> decode(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(QLatin1String(SidebarModel::mimeType))) return std::nullopt;
    const QList<QByteArray> lines = data->data(QLatin1String(SidebarModel::mimeType)).split('\n');
    // Splitting gives at least one piece even for empty data; with fewer than two there is no
    // photo line.
    if (lines.size() < 2) return std::nullopt;
    DraggedRows rows;
    const auto section = Uuid::parse(lines.front().toStdString());
    if (!section) return std::nullopt;
    rows.section = *section;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const auto id = Uuid::parse(lines[i].toStdString());
        // One unreadable id rejects the whole drag, so that part of a selection is not moved
        // without the rest.
        if (!id) return std::nullopt;
        rows.photos.push_back(*id);
    }
    if (rows.photos.empty()) return std::nullopt;
    return rows;
}

}  // namespace

SidebarModel::SidebarModel(AppModel& model, QObject* parent) : QAbstractItemModel(parent), model_(model) {
    // The rows follow the report at once; their looks follow `revision`, which moves just
    // after the report changes, so that they read the new report's layout, and the thumbnails.
    connect(&model_, &AppModel::reportChanged, this, &SidebarModel::syncRows);
    connect(&model_, &AppModel::revisionChanged, this, [this] { syncLooks(true); });
    connect(&model_, &AppModel::thumbsChanged, this, &SidebarModel::syncThumbs);
    connect(&model_, &AppModel::unreadableChanged, this, [this] { syncLooks(); });
    // A single shot at interval 0 fires when control is back in the event loop. The many rows of
    // one paint pass that lack a picture thus lead to one picturesWanted, sent after the painting
    // and not from within it.
    wanted_ = new QTimer(this);
    wanted_->setSingleShot(true);
    wanted_->setInterval(0);
    connect(wanted_, &QTimer::timeout, this, &SidebarModel::picturesWanted);
    // The first fill, in the order later changes use: syncLooks walks the nodes and rows that
    // syncRows creates.
    syncRows();
    syncLooks();
}

SidebarModel::~SidebarModel() = default;

// ---- Following the report ----------------------------------------------------------------

void SidebarModel::syncRows() {
    syncing_ = true;
    // Sections go first, since syncPhotos matches its lists to the nodes by their position.
    syncSections();
    syncPhotos();
    // Cleared before the signal, so that whoever handles synced finds the rows complete and the
    // flag down.
    syncing_ = false;
    Q_EMIT synced();
}

// Turns the present nodes into the report's order in three passes: remove, place, cut. From A B C
// to C A D, B is removed, C moves from 1 to 0, A is found in place, and D is inserted at 2.
void SidebarModel::syncSections() {
    const Report& report = model_.report();
    // Runs backwards, so that an erased node does not shift the positions still to be looked at.
    for (int i = static_cast<int>(sections_.size()) - 1; i >= 0; --i) {
        if (report.section(sections_[static_cast<std::size_t>(i)]->id) != nullptr) continue;
        beginRemoveRows({}, i, i);
        sections_.erase(sections_.begin() + i);
        endRemoveRows();
    }
    for (int i = 0; i < static_cast<int>(report.sections.size()); ++i) {
        const ReportSection& section = report.sections[static_cast<std::size_t>(i)];
        if (i < static_cast<int>(sections_.size()) && sections_[static_cast<std::size_t>(i)]->id == section.id) continue;
        // Nodes before i are already placed, so the search starts at i. The min keeps the start
        // within the vector when it is shorter than i.
        auto later = std::find_if(sections_.begin() + std::min<std::ptrdiff_t>(i, std::ssize(sections_)), sections_.end(),
                                  [&](const auto& node) { return node->id == section.id; });
        if (later != sections_.end()) {
            const int from = static_cast<int>(later - sections_.begin());
            // Position i was just found not to match, so from is greater than i: the move goes
            // upwards, and Qt's destination row equals the final row. Qt needs the announcement
            // before the vector changes.
            beginMoveRows({}, from, from, {}, i);
            // The node itself stays where it is in memory and just its owner moves, so photo
            // indexes that point to it keep working.
            std::unique_ptr<SectionNode> node = std::move(*later);
            sections_.erase(later);
            sections_.insert(sections_.begin() + i, std::move(node));
            endMoveRows();
        } else {
            beginInsertRows({}, i, i);
            // The node starts without rows; syncPhotos, which runs next, inserts its photos.
            auto node = std::make_unique<SectionNode>();
            node->id = section.id;
            node->name = text(section.name);
            sections_.insert(sections_.begin() + i, std::move(node));
            endInsertRows();
        }
    }
    // Sections listed twice by the report would leave nodes past its end.
    if (sections_.size() > report.sections.size()) {
        const int first = static_cast<int>(report.sections.size());
        beginRemoveRows({}, first, static_cast<int>(sections_.size()) - 1);
        sections_.resize(report.sections.size());
        endRemoveRows();
    }
}

// Does for the photos what syncSections does for the sections, one section at a time. A photo that
// changes section is removed from one node and inserted into the other as a new row, so its cached
// texts are built again.
void SidebarModel::syncPhotos() {
    const Report& report = model_.report();
    // The rows each section should have, from one pass over the photos.
    std::vector<std::vector<Uuid>> wanted(sections_.size());
    std::unordered_map<Uuid, std::size_t> place;
    // If a section id occurs twice, try_emplace keeps the first node, which then gets the photos.
    for (std::size_t s = 0; s < sections_.size(); ++s) place.try_emplace(sections_[s]->id, s);
    for (const ReportPhoto& photo : report.photos) {
        // Rows take the order of report.photos. A photo whose section has no node gets no row.
        if (auto found = place.find(photo.sectionID); found != place.end()) wanted[found->second].push_back(photo.id);
    }
    // Mostly nothing moved (a caption was typed): then nothing more is done.
    bool same = true;
    for (std::size_t s = 0; s < sections_.size() && same; ++s) {
        const std::vector<Row>& rows = sections_[s]->rows;
        same = rows.size() == wanted[s].size() &&
               std::equal(rows.begin(), rows.end(), wanted[s].begin(), [](const Row& row, const Uuid& id) { return row.id == id; });
    }
    if (same) return;
    // First every row that leaves its section, so that a photo moving between sections is
    // never shown twice.
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        SectionNode& node = *sections_[s];
        // A set, because the membership test runs for each row and a scan of the list would make a
        // large section quadratic.
        const std::unordered_set<Uuid> keep(wanted[s].begin(), wanted[s].end());
        const QModelIndex parent = createIndex(static_cast<int>(s), 0, nullptr);
        for (int i = static_cast<int>(node.rows.size()) - 1; i >= 0; --i) {
            if (keep.count(node.rows[static_cast<std::size_t>(i)].id) != 0) continue;
            // Neighbouring rows that leave go in one removal. With a b c d and b and c leaving, i
            // stops at 2, first goes down to 1, rows 1 to 2 are removed, and the loop goes on at
            // 0.
            int first = i;
            while (first > 0 && keep.count(node.rows[static_cast<std::size_t>(first - 1)].id) == 0) --first;
            beginRemoveRows(parent, first, i);
            node.rows.erase(node.rows.begin() + first, node.rows.begin() + i + 1);
            endRemoveRows();
            i = first;
        }
    }
    // Then the order: each row moved up to its place, or inserted there.
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        SectionNode& node = *sections_[s];
        const QModelIndex parent = createIndex(static_cast<int>(s), 0, nullptr);
        const std::vector<Uuid>& ids = wanted[s];
        // Before step i, rows 0 to i - 1 are right. Taking the last of a b c d to the top costs
        // one move; taking the first to the end costs three, as b, c and d each move up past it.
        for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
            const Uuid& id = ids[static_cast<std::size_t>(i)];
            if (i < static_cast<int>(node.rows.size()) && node.rows[static_cast<std::size_t>(i)].id == id) continue;
            auto later = std::find_if(node.rows.begin() + std::min<std::ptrdiff_t>(i, std::ssize(node.rows)), node.rows.end(),
                                      [&](const Row& row) { return row.id == id; });
            if (later != node.rows.end()) {
                const int from = static_cast<int>(later - node.rows.begin());
                beginMoveRows(parent, from, from, parent, i);
                Row row = std::move(*later);
                node.rows.erase(later);
                node.rows.insert(node.rows.begin() + i, std::move(row));
                endMoveRows();
            } else {
                beginInsertRows(parent, i, i);
                Row row;
                // Only the id is known here; lookOf fills in the rest when the row is first asked
                // for.
                row.id = id;
                node.rows.insert(node.rows.begin() + i, std::move(row));
                endInsertRows();
            }
        }
        // With every wanted id placed, whatever is left behind them is surplus, such as a second
        // row with the same id.
        if (node.rows.size() > ids.size()) {
            beginRemoveRows(parent, static_cast<int>(ids.size()), static_cast<int>(node.rows.size()) - 1);
            node.rows.resize(ids.size());
            endRemoveRows();
        }
    }
}

// Builds all that a photo row shows. The row is passed as well because it carries the cached texts
// and the thumbnail from one look to the next; the look returned is stored by the caller.
SidebarModel::RowLook SidebarModel::lookOf(const Report& report, const ReportLayout& layout, const ReportPhoto& photo,
                                           Row& row) const {
    RowLook look;
    // "Photo 12" is written out again only when the number moved, not on every change.
    if (const auto shown = SidebarTexts::photoTitleNumber(report, layout, photo)) {
        if (row.numberedBy != shown) {
            row.numbered = SidebarTexts::numberedTitle(*shown);
            row.numberedBy = shown;
        }
        look.title = row.numbered;
    } else {
        look.title = SidebarTexts::photoTitle(report, layout, photo);
    }
    // The date and time are written out once per row and clock, not on every change.
    if (photo.meta.captured) {
        // The key holds both things the cached text is reused for: the capture time and the 12 or
        // 24 hour setting. A change of either writes the text again.
        const std::pair<DateTime, bool> dated{*photo.meta.captured, report.settings.clock24};
        if (row.datedBy != dated) {
            row.dated = SidebarTexts::photoSubtitle(report, photo);
            row.datedBy = dated;
        }
        look.subtitle = row.dated;
    } else {
        look.subtitle = SidebarTexts::photoSubtitle(report, photo);
    }
    look.badge = SidebarTexts::pairBadge(report, photo);
    look.captioned = SidebarTexts::titleIsCaption(photo);
    look.turns = photo.turns();
    // The thumbnail is asked for once per row; later looks take it over from the old look, and
    // syncThumbs keeps it up to date. Without this carrying over, a new look would lose it.
    look.thumb = row.thumbKnown ? row.look.thumb : model_.thumb(photo.id);
    row.thumbKnown = true;
    look.unreadable = model_.unreadableReason(photo.id);
    // The reason takes the place of the capture time, so it has to come after the subtitle is set.
    if (look.unreadable) look.subtitle = *look.unreadable;
    return look;
}

// Marks what may look different and tells the view. A single edited photo under an unchanged
// layout is handled on its own; otherwise every row is made stale by one step of looks_, with no
// look worked out here.
void SidebarModel::syncLooks(bool revisionMoved) {
    const Report& report = model_.report();
    const ReportLayout& layout = model_.layout();
    const std::int64_t generation = model_.layoutGeneration();
    // One photo edited, with the layout as it was (the thumbnails and the reasons change
    // through their own signals): only its row, and the row of its pair's other photo
    // (whose title may repeat its caption), can look different.
    if (revisionMoved && model_.editedPhoto() && generation == syncedGeneration_) {
        std::vector<Uuid> touched{*model_.editedPhoto()};
        if (const PhotoPair* pair = report.pairContaining(touched.front())) {
            touched.push_back(pair->before == touched.front() ? pair->after : pair->before);
        }
        for (const Uuid& id : touched) {
            const ReportPhoto* photo = report.photo(id);
            const QModelIndex changed = photoIndex(id);
            if (photo == nullptr || !changed.isValid()) continue;
            // rowOf hands out const rows for the readers; the row belongs to this model, which may
            // write to it here.
            Row& row = *const_cast<Row*>(rowOf(changed));
            // A row of an older generation is worked out when it is next asked for.
            if (row.lookedAt == looks_) {
                RowLook look = lookOf(report, layout, *photo, row);
                // The edit changed nothing the row shows, so no repaint is asked for.
                if (look == row.look) continue;
                row.look = std::move(look);
            }
            Q_EMIT dataChanged(changed, changed);
        }
        // Leaves looks_ as it was, so the looks of the other rows stay valid.
        return;
    }
    syncedGeneration_ = generation;
    // Any row may look different (an edit that renumbers every later photo, a setting):
    // each is worked out again when it is next asked for, which the view does for the rows
    // it shows, so that a large report costs what its rows on screen cost.
    ++looks_;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        SectionNode& node = *sections_[s];
        const QModelIndex parent = createIndex(static_cast<int>(s), 0, nullptr);
        const ReportSection* section = report.section(node.id);
        const QString name = section != nullptr ? text(section->name) : QString();
        // The count is compared with the one last announced, not with the rows before this call:
        // syncRows has already changed them by now, and the header's number would otherwise stay
        // old on screen.
        if (name != node.name || static_cast<int>(node.rows.size()) != node.shownCount) {
            node.name = name;
            node.shownCount = static_cast<int>(node.rows.size());
            Q_EMIT dataChanged(parent, parent);
        }
        // An empty section has no last row, and the range below would end at row -1.
        if (node.rows.empty()) continue;
        Q_EMIT dataChanged(createIndex(0, 0, &node), createIndex(static_cast<int>(node.rows.size()) - 1, 0, &node));
    }
}

// Gives the row's look, first working it out if looks_ has moved since. The const_cast makes the
// row a cache that const readers such as data and look can fill.
const SidebarModel::RowLook& SidebarModel::currentLook(const Row& shown) const {
    auto& row = const_cast<Row&>(shown);
    if (row.lookedAt == looks_) return row.look;
    // Set before the work, so that a row whose photo is gone is not searched for again until
    // looks_ next moves.
    row.lookedAt = looks_;
    const Report& report = model_.report();
    // Where each photo is in the report, found once for all the rows asked for after a
    // change, not by a search per row; found again when the report has moved on since
    // (the view may ask while the rows follow a change, before the revision moves).
    const auto found = [&] { return places_.find(row.id); };
    // A remembered position is stale when it lies past the end or holds another photo. Say c was
    // at 2 in a b c and a is removed: 2 is now past the end, the map is rebuilt, and c is found at
    // 1. An id the map lacks does not count as stale.
    const auto stale = [&](auto place) {
        return place != places_.end() &&
               (place->second >= report.photos.size() || report.photos[place->second].id != row.id);
    };
    if (placesRevision_ != model_.revision() || stale(found())) {
        places_.clear();
        places_.reserve(report.photos.size());
        for (std::size_t i = 0; i < report.photos.size(); ++i) places_.try_emplace(report.photos[i].id, i);
        placesRevision_ = model_.revision();
    }
    // Looked up afresh, because a rebuild invalidates earlier iterators.
    const auto place = found();
    const std::optional<std::size_t> at =
        place != places_.end() && !stale(place) ? std::optional(place->second) : std::nullopt;
    // A row whose photo has just left keeps its look until the rows follow the report.
    if (!at) return row.look;
    row.look = lookOf(report, model_.layout(), report.photos[*at], row);
    return row.look;
}

// Compares each row's thumbnail with the model's, writes a new one straight into the cached look,
// and signals just the rows where it differs.
void SidebarModel::syncThumbs() {
    // Nothing else of a look follows the thumbnails: a large report's rows are not worked
    // out again for each slice of thumbnails or each removal.
    for (const std::unique_ptr<SectionNode>& node : sections_) {
        for (std::size_t r = 0; r < node->rows.size(); ++r) {
            Row& row = node->rows[r];
            ImageRef thumb = model_.thumb(row.id);
            // From here on lookOf takes the thumbnail from the row and does not ask the model.
            row.thumbKnown = true;
            if (thumb == row.look.thumb) continue;
            row.look.thumb = std::move(thumb);
            const QModelIndex changed = createIndex(static_cast<int>(r), 0, node.get());
            Q_EMIT dataChanged(changed, changed);
        }
    }
}

// ---- Rows -----------------------------------------------------------------------------------

int SidebarModel::positionOf(const SectionNode* node) const {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].get() == node) return static_cast<int>(i);
    }
    return -1;
}

// The section an index belongs to: for a photo row the node it points to, for a section row the
// node at that position.
const SidebarModel::SectionNode* SidebarModel::nodeOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    if (index.internalPointer() != nullptr) return static_cast<const SectionNode*>(index.internalPointer());
    if (index.row() < 0 || index.row() >= static_cast<int>(sections_.size())) return nullptr;
    return sections_[static_cast<std::size_t>(index.row())].get();
}

// Null for sections and for rows out of range. The pointer leads into the section's vector, so it
// must not be kept across an insert, move or removal.
const SidebarModel::Row* SidebarModel::rowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.internalPointer() == nullptr) return nullptr;
    const auto* node = static_cast<const SectionNode*>(index.internalPointer());
    if (index.row() < 0 || index.row() >= static_cast<int>(node->rows.size())) return nullptr;
    return &node->rows[static_cast<std::size_t>(index.row())];
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(sections_.size())) return {};
        return createIndex(row, 0, nullptr);
    }
    // A photo row has no children.
    if (parent.internalPointer() != nullptr) return {};
    const SectionNode* node = nodeOf(parent);
    if (node == nullptr || row >= static_cast<int>(node->rows.size())) return {};
    // The child carries its section's node, not its own row; nodeOf, rowOf and parent rely on this
    // to find the way back.
    return createIndex(row, 0, const_cast<SectionNode*>(node));
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalPointer() == nullptr) return {};
    // The section's row is searched for on each call and not stored in the node, so that moving
    // sections leaves nothing to correct.
    const int position = positionOf(static_cast<const SectionNode*>(child.internalPointer()));
    return position < 0 ? QModelIndex() : createIndex(position, 0, nullptr);
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(sections_.size());
    if (parent.internalPointer() != nullptr || parent.column() != 0) return 0;
    const SectionNode* node = nodeOf(parent);
    return node == nullptr ? 0 : static_cast<int>(node->rows.size());
}

int SidebarModel::columnCount(const QModelIndex&) const { return 1; }

// Serves text, accessible names and tool tips. Asking for a photo row may work out its look, so a
// stale row costs more than a plain read.
QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (isSection(index)) {
        const SectionNode* node = nodeOf(index);
        if (node == nullptr) return {};
        if (role == Qt::DisplayRole) return node->name;
        if (role == Qt::AccessibleTextRole) {
            return SidebarTexts::sectionAccessibleName(node->name, static_cast<std::int64_t>(node->rows.size()));
        }
        return {};
    }
    const Row* row = rowOf(index);
    if (row == nullptr) return {};
    const RowLook& look = currentLook(*row);
    if (role == Qt::DisplayRole) return look.title;
    if (role == Qt::AccessibleTextRole) {
        // Reads as title, subtitle and, for a paired photo, the badge, separated by commas; an
        // unreadable photo has its reason as the subtitle.
        QString name = look.title + QStringLiteral(", ") + look.subtitle;
        if (look.badge) name += QStringLiteral(", ") + *look.badge;
        return name;
    }
    if (role == Qt::ToolTipRole && look.unreadable) return *look.unreadable;
    return {};
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Sections accept drops but cannot be selected or dragged. Photos are the reverse, so a drop
    // lands between rows or on the header and not on a photo.
    if (isSection(index)) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

bool SidebarModel::isSection(const QModelIndex& index) const {
    // The model is checked too, because a null pointer in another model's index says nothing about
    // sections here.
    return index.isValid() && index.model() == this && index.internalPointer() == nullptr;
}

std::optional<Uuid> SidebarModel::photoID(const QModelIndex& index) const {
    if (index.model() != this) return std::nullopt;
    const Row* row = rowOf(index);
    return row == nullptr ? std::nullopt : std::optional<Uuid>(row->id);
}

// For a photo row this is the id of the section that holds it.
std::optional<Uuid> SidebarModel::sectionID(const QModelIndex& index) const {
    if (index.model() != this) return std::nullopt;
    const SectionNode* node = nodeOf(index);
    return node == nullptr ? std::nullopt : std::optional<Uuid>(node->id);
}

// Goes through the sections row by row, so its cost grows with the report; it suits single
// lookups, not a call for each photo.
QModelIndex SidebarModel::photoIndex(const Uuid& photoID) const {
    for (const auto& node : sections_) {
        for (std::size_t r = 0; r < node->rows.size(); ++r) {
            if (node->rows[r].id == photoID) return createIndex(static_cast<int>(r), 0, node.get());
        }
    }
    return {};
}

QModelIndex SidebarModel::sectionIndex(const Uuid& sectionID) const {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (sections_[s]->id == sectionID) return createIndex(static_cast<int>(s), 0, nullptr);
    }
    return {};
}

// The pointer is to the cached look inside the row: use it at once, before the rows change or the
// look is worked out again.
const SidebarModel::RowLook* SidebarModel::look(const QModelIndex& index) const {
    const Row* row = rowOf(index);
    return row == nullptr ? nullptr : &currentLook(*row);
}

// Hands back a picture that is ready, or nothing while asking for it through the timer; the caller
// does not wait for it.
std::optional<PageImage> SidebarModel::picture(const RowLook& look) const {
    std::optional<PageImage> picture = model_.readyPicture(look.thumb);
    // A picture that failed is not asked for again, or each repaint would start another round. A
    // timer already running covers this request too.
    if (!picture && look.thumb && !model_.pictureFailed(look.thumb) && !wanted_->isActive()) wanted_->start();
    return picture;
}

void SidebarModel::prepare(const QModelIndexList& rows) const {
    std::vector<ImageRef> images;
    for (const QModelIndex& index : rows) {
        // Sections give no look and are passed over, as are photos without a thumbnail yet.
        if (const RowLook* shown = look(index); shown != nullptr && shown->thumb) images.push_back(shown->thumb);
    }
    model_.preparePictures(images);
}

QString SidebarModel::sectionName(const QModelIndex& index) const {
    const SectionNode* node = isSection(index) ? nodeOf(index) : nullptr;
    return node == nullptr ? QString() : node->name;
}

int SidebarModel::sectionCount(const QModelIndex& index) const {
    const SectionNode* node = isSection(index) ? nodeOf(index) : nullptr;
    return node == nullptr ? 0 : static_cast<int>(node->rows.size());
}

// ---- Dragging within a section ------------------------------------------------------------

Qt::DropActions SidebarModel::supportedDragActions() const { return Qt::MoveAction; }

// Matches canDropMimeData, which refuses whatever is not a move.
Qt::DropActions SidebarModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList SidebarModel::mimeTypes() const { return {QLatin1String(mimeType)}; }

// Writes the dragged rows as lines of ids for decode to read back. Null, for a mix of sections or
// no photo row at all, means there is nothing to drag; otherwise the caller owns the result.
QMimeData* SidebarModel::mimeData(const QModelIndexList& indexes) const {
    std::optional<Uuid> section;
    std::vector<std::pair<int, Uuid>> photos;
    for (const QModelIndex& index : indexes) {
        const Row* row = rowOf(index);
        if (row == nullptr) continue;
        const Uuid rowSection = static_cast<const SectionNode*>(index.internalPointer())->id;
        // Rows move only within their own section.
        if (section && *section != rowSection) return nullptr;
        section = rowSection;
        photos.emplace_back(index.row(), row->id);
    }
    if (!section || photos.empty()) return nullptr;
    // Indexes may come in the order they were selected; sorting by row writes the photos in the
    // order they are shown.
    std::sort(photos.begin(), photos.end());
    QByteArray encoded = QByteArray::fromStdString(section->toString());
    for (const auto& photo : photos) encoded += '\n' + QByteArray::fromStdString(photo.second.toString());
    auto* data = new QMimeData;
    data->setData(QLatin1String(mimeType), encoded);
    return data;
}

bool SidebarModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                   const QModelIndex& parent) const {
    if (action != Qt::MoveAction || !isSection(parent)) return false;
    const std::optional<DraggedRows> dragged = decode(data);
    if (!dragged) return false;
    const SectionNode* node = nodeOf(parent);
    // The drag must come from this very section; a drop on another one is refused.
    if (node == nullptr || node->id != dragged->section) return false;
    // Row -1 is Qt's value for a drop on the parent itself, here the header. The row count is
    // allowed as well: it is the gap after the last photo.
    return row >= -1 && row <= static_cast<int>(node->rows.size());
}

bool SidebarModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    // Has a value, as canDropMimeData has just decoded the same data.
    const std::optional<DraggedRows> dragged = decode(data);
    const SectionNode* node = nodeOf(parent);
    std::set<int> offsets;
    for (const Uuid& id : dragged->photos) {
        // Photos are found by id among the rows as they are now, since the report may have changed
        // after the drag began. One that has left the section is passed over.
        for (std::size_t r = 0; r < node->rows.size(); ++r) {
            if (node->rows[r].id == id) offsets.insert(static_cast<int>(r));
        }
    }
    if (offsets.empty()) return false;
    // Dropped on the section's header: to the top of the section.
    const int destination = row < 0 ? 0 : row;
    // The destination is the gap as the view counts it, with the dragged rows still in place: in a
    // b c d, dropping a and b after c gives offsets 0 and 1 and destination 3.
    model_.movePhotos(node->id, offsets, destination);
    // The rows have moved with the report; the view must not remove the dragged ones.
    return false;
}

}  // namespace lumograph::app
