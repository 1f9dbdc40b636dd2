/*
 * Builds the sidebar out of a report card, a photo list and a footer, and keeps them in step with
 * the application model. Selection travels both ways: takeSelection() carries the user's choice
 * into AppModel and showSelection() brings the model's back, with showingSelection_ and the row
 * model's syncing() stopping one from setting off the other. Row changes end in
 * SidebarModel::synced(), which refreshes the selection, the footer, the busy marks and the
 * picture requests. Scrolling and rows drawn without pictures also lead to prepareNearby().
 * Context menus are built on demand and hand their actions to SidebarCommands or AppModel.
 */
#include "sidebar_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app_commands.h"
#include "report_card.h"
#include "sidebar_commands.h"
#include "sidebar_delegate.h"
#include "sidebar_model.h"
#include "sidebar_style.h"
#include "sidebar_texts.h"

namespace lumograph::app {

namespace {

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

// The list: only photo rows take the cursor. The arrow keys step over the section headers,
// and a click on a header leaves the selection as it is (its menu still opens).
class PhotoList : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    // Works out a target photo for the key and keeps the cursor where it is when there is none, as
    // at either end of the list or for Left and Right. The casts here and in mousePressEvent()
    // need the list's model to be a SidebarModel itself, not a proxy around one.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const auto* rows = static_cast<const SidebarModel*>(model());
        const QModelIndex current = currentIndex();
        const auto step = [&](QModelIndex index, bool down) {
            // Moves at least one row before testing, so it leaves the current photo, then passes
            // any run of headers, including those of empty sections. Past the last row the index
            // turns invalid and ends the loop.
            do {
                index = down ? indexBelow(index) : indexAbove(index);
            } while (index.isValid() && rows->isSection(index));
            return index;
        };
        QModelIndex next;
        switch (action) {
            case MoveDown:
            case MoveNext: next = step(current, true); break;
            case MoveUp:
            case MovePrevious: next = step(current, false); break;
            case MoveHome: {
                // Row 0 is the first section's header; step() goes on from it to the first photo,
                // even when the leading sections are empty.
                next = rows->index(0, 0);
                if (next.isValid() && rows->isSection(next)) next = step(next, true);
                break;
            }
            case MoveEnd: {
                // Starts at the last header and climbs while the row has no children. Photos have
                // none either, so with section A holding three photos and B empty, the climb goes
                // from B through A's photos to A's header, whose last child is then taken.
                QModelIndex last = rows->index(rows->rowCount() - 1, 0);
                while (last.isValid() && rows->rowCount(last) == 0) last = indexAbove(last);
                if (last.isValid() && rows->isSection(last)) last = rows->index(rows->rowCount(last) - 1, 0, last);
                next = last;
                break;
            }
            case MovePageUp:
            case MovePageDown: {
                next = QTreeView::moveCursor(action, modifiers);
                // A page jump is measured over all rows, headers included, so it can land on a
                // header; the search then goes on in the direction of the key.
                if (next.isValid() && rows->isSection(next)) next = step(next, action == MovePageDown);
                break;
            }
            case MoveLeft:
            case MoveRight: break;
        }
        return next.isValid() && !rows->isSection(next) ? next : current;
    }

    // Home and End show the top or the bottom of the list even when the cursor is on the
    // first or last photo already: the view scrolls only when the current row changes.
    void keyPressEvent(QKeyEvent* event) override {
        QTreeView::keyPressEvent(event);
        // Runs after the base class has moved the cursor and scrolled to it, so this position
        // wins. Scrolling to the top also brings the header above the first photo into view.
        if (event->key() == Qt::Key_Home) scrollToTop();
        if (event->key() == Qt::Key_End) scrollToBottom();
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        const auto* rows = static_cast<const SidebarModel*>(model());
        // A left press on the empty area is swallowed as well, since QTreeView would clear the
        // selection there. Other buttons go on to the base class.
        if (event->button() == Qt::LeftButton && (!index.isValid() || rows->isSection(index))) {
            event->accept();
            return;
        }
        QTreeView::mousePressEvent(event);
    }
};

}  // namespace

SidebarView::SidebarView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* cardArea = new QWidget(this);
    auto* cardLayout = new QVBoxLayout(cardArea);
    cardLayout->setContentsMargins(8, 8, 8, 8);
    card_ = new ReportCard(model_, cardArea);
    cardLayout->addWidget(card_);
    layout->addWidget(cardArea);
    layout->addWidget(divider(this));

    list_ = new PhotoList(this);
    list_->setObjectName(QStringLiteral("sidebarList"));
    list_->setAccessibleName(QStringLiteral("Photos"));
    listModel_ = new SidebarModel(model_, list_);
    delegate_ = new SidebarDelegate(list_);
    // setModel() gives the list a new selection model, so it has to come before the connection to
    // selectionModel() below; expandAll() likewise needs the rows to be there.
    list_->setModel(listModel_);
    list_->setItemDelegate(delegate_);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setExpandsOnDoubleClick(false);
    list_->setIndentation(0);
    // The view measures one row and uses its height for the rest, which spares measuring a long
    // list but requires headers and photo rows to be equally tall.
    list_->setUniformRowHeights(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows move only within their own section: the model accepts nothing else, and a
    // drop is carried out by the report, not by the view.
    list_->setDragEnabled(true);
    list_->setAcceptDrops(true);
    list_->setDropIndicatorShown(true);
    list_->setDragDropMode(QAbstractItemView::DragDrop);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter() see the list's key presses before the list does.
    list_->installEventFilter(this);
    list_->expandAll();
    layout->addWidget(list_, 1);
    layout->addWidget(divider(this));

    auto* footer = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(12, 8, 12, 8);
    count_ = new QLabel(footer);
    count_->setObjectName(QStringLiteral("photoCount"));
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(SidebarStyle::caption(font()));
    QPalette countPalette = count_->palette();
    countPalette.setColor(QPalette::WindowText, SidebarStyle::secondary(palette()));
    count_->setPalette(countPalette);
    footerLayout->addWidget(count_);
    footerLayout->addStretch(1);
    sections_ = new QPushButton(QStringLiteral("Sections\u2026"), footer);
    sections_->setObjectName(QStringLiteral("sectionsButton"));
    sections_->setFont(SidebarStyle::caption(font()));
    sections_->setToolTip(QStringLiteral("Add, rename and reorder sections (%1)")
                              .arg(ui::Shortcuts::text(ui::Shortcuts::sections())));
    sections_->setAutoDefault(false);
    connect(sections_, &QPushButton::clicked, this, [this] { model_.setSectionsShown(true); });
    footerLayout->addWidget(sections_);
    layout->addWidget(footer);

    // updateBusy() starts and stops this timer; each tick moves the phase on by one and repaints
    // the rows on screen, about eleven times a second.
    busy_ = new QTimer(this);
    busy_->setInterval(90);
    connect(busy_, &QTimer::timeout, this, [this] {
        delegate_->setBusyPhase(++busyPhase_);
        list_->viewport()->update();
    });

    // expandAll() covers only the sections present at the start. A section added later comes in
    // collapsed and, as the user cannot expand items, would hide its photos. Rows with a valid
    // parent are photos and need nothing.
    connect(listModel_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (parent.isValid()) return;
        for (int row = first; row <= last; ++row) list_->expand(listModel_->index(row, 0));
    });
    // showSelection() returns early while syncing() is true, so a selection change that arrives
    // during a sync is picked up here. For that, synced() has to be emitted after the flag is
    // cleared.
    connect(listModel_, &SidebarModel::synced, this, [this] {
        showSelection();
        showFooter();
        updateBusy();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeSelection(); });
    connect(list_, &QWidget::customContextMenuRequested, this, &SidebarView::openMenu);
    connect(&model_, &AppModel::selectionChanged, this, &SidebarView::showSelection);
    connect(&model_, &AppModel::focusIDChanged, this, [this] {
        if (!model_.focusID()) return;
        const QModelIndex focused = listModel_->photoIndex(*model_.focusID());
        if (!focused.isValid()) return;
        // The keys move on from the focused photo.
        if (list_->selectionModel()->currentIndex() != focused) {
            showingSelection_ = true;
            // NoUpdate moves only the cursor, so focusing a photo does not alter what is selected.
            list_->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
            showingSelection_ = false;
        }
        // Stands outside the test above, so the focused photo is scrolled into view even when the
        // cursor is on it already.
        list_->scrollTo(focused);
    });
    connect(&model_, &AppModel::importingChanged, this, &SidebarView::updateBusy);
    connect(&model_, &AppModel::picturesPrepared, list_->viewport(), [this] { list_->viewport()->update(); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::prepareNearby);
    connect(listModel_, &SidebarModel::synced, this, &SidebarView::prepareNearby);
    connect(listModel_, &SidebarModel::picturesWanted, this, &SidebarView::prepareNearby);
    showSelection();
    showFooter();
    updateBusy();
}

// The model's selection into the list, without sending it back. A list that already shows
// it is left alone, so that a selection the user is making keeps its anchor.
void SidebarView::showSelection() {
    if (listModel_->syncing() || selectedInList() == model_.selection()) return;
    QItemSelection selection;
    for (const Uuid& id : model_.selection()) {
        const QModelIndex index = listModel_->photoIndex(id);
        // A selected photo that has no row is passed over.
        if (index.isValid()) selection.select(index, index);
    }
    QItemSelectionModel* selectionModel = list_->selectionModel();
    // The selection model emits selectionChanged() from within select(), and takeSelection()
    // ignores it while this flag is set.
    showingSelection_ = true;
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    if (model_.focusID()) {
        const QModelIndex focused = listModel_->photoIndex(*model_.focusID());
        if (focused.isValid() && selectionModel->currentIndex() != focused) {
            selectionModel->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
        }
    }
    showingSelection_ = false;
}

PhotoIDs SidebarView::selectedInList() const {
    PhotoIDs ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        if (const auto id = listModel_->photoID(index)) ids.insert(*id);
    }
    return ids;
}

// The list's selection, chosen by the user, into the model.
void SidebarView::takeSelection() {
    // Rows removed during a sync drop out of the list's selection; that is not the user's choice
    // and must not reach the model.
    if (showingSelection_ || listModel_->syncing()) return;
    const PhotoIDs ids = selectedInList();
    if (ids != model_.selection()) model_.select(ids);
}

void SidebarView::showFooter() {
    count_->setText(SidebarTexts::photoCount(static_cast<std::int64_t>(model_.report().photos.size())));
}

// The thumbnails of the rows shown, top to bottom, then of two screens below and one above
// are decoded, in that order and in place of those asked for before: the rows on screen
// now come first, rows scrolled past are dropped, and scrolling on meets pictures rather
// than empty frames.
void SidebarView::prepareNearby() {
    // Rounds down and adds one for a row cut off at the edge: if rows were 50 pixels high, a
    // 620-pixel viewport would count as 13, so up to 39 rows are taken from the top down and then
    // 13 above it, nearest first. Headers count towards these limits too.
    const int screen = std::max(1, list_->viewport()->height() / SidebarDelegate::rowHeight + 1);
    const QModelIndex top = list_->indexAt(QPoint(0, 0));
    if (!top.isValid()) return;
    QModelIndexList rows;
    QModelIndex at = top;
    for (int i = 0; i < 3 * screen && at.isValid(); ++i, at = list_->indexBelow(at)) rows << at;
    at = list_->indexAbove(top);
    for (int i = 0; i < screen && at.isValid(); ++i, at = list_->indexAbove(at)) rows << at;
    listModel_->prepare(rows);
}

// The busy marks of rows without a thumbnail turn while photos are being added.
void SidebarView::updateBusy() {
    bool waiting = false;
    if (model_.importing() > 0) {
        for (const ReportPhoto& photo : model_.report().photos) {
            if (!model_.thumb(photo.id)) {
                waiting = true;
                break;
            }
        }
    }
    // Starting a running timer begins its interval anew, so calls less than 90 ms apart would keep
    // the marks from turning.
    if (waiting && !busy_->isActive()) busy_->start();
    if (!waiting) busy_->stop();
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Delete carries KeypadModifier, which is masked out; with Shift, Ctrl or Alt
        // held the key goes on to the list. Returning true keeps the list from handling the key as
        // well.
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            SidebarCommands::deleteSelection(model_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::openMenu(const QPoint& position) {
    const QModelIndex index = list_->indexAt(position);
    QMenu* menu = nullptr;
    if (const auto photo = listModel_->photoID(index)) {
        menu = photoMenu(*photo, this);
    } else if (listModel_->isSection(index)) {
        menu = sectionMenu(*listModel_->sectionID(index), this);
    }
    if (menu == nullptr) return;
    // popup() returns while the menu is still open, so the menu cannot live on the stack; it
    // deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list_->viewport()->mapToGlobal(position));
}

QMenu* SidebarView::photoMenu(const Uuid& photoID, QWidget* parent) {
    const ReportPhoto* photo = model_.report().photo(photoID);
    if (photo == nullptr) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("photoMenu"));
    // The actions run after this function has returned. They capture the AppModel itself through
    // this reference and the ids by value, but not `photo`, which points into a report that may
    // have changed by then.
    AppModel& model = model_;

    QMenu* move = menu->addMenu(QStringLiteral("Move to Section"));
    move->setObjectName(QStringLiteral("moveToSection"));
    for (const ReportSection& section : model_.report().sections) {
        QAction* action = move->addAction(SidebarCommands::menuTitle(QString::fromStdString(section.name)));
        action->setEnabled(SidebarCommands::canMoveToSection(model_, *photo, section.id));
        const Uuid sectionID = section.id;
        connect(action, &QAction::triggered, this,
                [&model, photoID, sectionID] { SidebarCommands::moveToSection(model, photoID, sectionID); });
    }
    const auto add = [&](const QString& name, const QString& title, std::function<void()> run) {
        QAction* action = menu->addAction(title);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    if (model_.report().pairContaining(photoID) != nullptr) {
        add(QStringLiteral("swapPair"), QStringLiteral("Swap Before and After"),
            [&model, photoID] { SidebarCommands::swapPair(model, photoID); });
        add(QStringLiteral("unpair"), QStringLiteral("Unpair"), [&model, photoID] { SidebarCommands::unpair(model, photoID); });
    } else {
        // Only the wording depends on the selection here; the action calls the same pair() either
        // way.
        const QString title = SidebarCommands::pairsTheSelection(model_, photoID)
                                  ? QStringLiteral("Pair the Two as Before and After")
                                  : QStringLiteral("Pair with the Next Photo");
        add(QStringLiteral("pair"), title, [&model, photoID] { SidebarCommands::pair(model, photoID); });
    }
    add(QStringLiteral("useOnCover"), QStringLiteral("Use on the Cover"),
        [&model, photoID] { SidebarCommands::useOnCover(model, photoID); });
    menu->addSeparator();
    add(QStringLiteral("removeFromReport"), QStringLiteral("Remove from Report\u2026"),
        [&model, photoID] { SidebarCommands::removeFromReport(model, photoID); });
    return menu;
}

QMenu* SidebarView::sectionMenu(const Uuid& sectionID, QWidget* parent) {
    // An id the report no longer holds gives no menu, and openMenu() then shows nothing.
    if (model_.report().section(sectionID) == nullptr) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sectionMenu"));
    AppModel& model = model_;
    const auto add = [&](const QString& name, const QString& title, std::function<void()> run) {
        QAction* action = menu->addAction(title);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    add(QStringLiteral("addPhotosHere"), QStringLiteral("Add Photos Here\u2026"),
        [&model, sectionID] { SidebarCommands::addPhotosHere(model, sectionID); });
    add(QStringLiteral("pairInOrder"), QStringLiteral("Pair This Section in Order"),
        [&model, sectionID] { model.pairInOrder(sectionID); });
    add(QStringLiteral("sections"), QStringLiteral("Sections\u2026"), [&model] { model.setSectionsShown(true); });
    menu->addSeparator();
    QAction* remove = add(QStringLiteral("deleteSection"), QStringLiteral("Delete Section"),
                          [&model, sectionID] { model.deleteSection(sectionID); });
    // Needs two sections when the menu is built, so that deleting one still leaves the report with
    // a section.
    remove->setEnabled(model_.report().sections.size() >= 2);
    return menu;
}

}  // namespace lumograph::app
