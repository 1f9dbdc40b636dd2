/*
 * Builds the window once, in the constructor, and from then on brings it in step with the model by
 * running one function again. Clicks go to the model or to AppCommands; the model's change signals
 * come back to refresh(), which works out the pane and inspector that are due, makes a missing
 * view and sets the toolbar and status bar. Save failures take a smaller path of their own,
 * through showSaveFailure(). The model is held by reference and has to outlive the window.
 * Placement stands apart: restorePlacement() reads what keepPlacement() stored under the same
 * settings key.
 */
#include "main_window.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app_commands.h"
#include "app_model.h"
#include "window_placement.h"

namespace lumograph::ui {

using app::AppModel;
using app::ViewMode;
using RootLayout::Detail;
using RootLayout::Inspector;

namespace {

// Fixed widths: with the two dividers of 1 they take 290 + 1 + 1 + 330 = 622, and the detail pane
// gets the rest, 578 of a window 1200 wide. Without the inspector it gets 909.
constexpr int sidebarWidth = 290;
constexpr int inspectorWidth = 330;

// The symbols the window shows: the name the views use, the desktop theme's icon, and our
// own copy in the resources (":/shell/icons/<name>.svg") for desktops without a theme.
struct Symbol {
    const char* name;
    const char* theme;
};
// A name has to be listed here to give an icon; symbol() searches from the top and takes the first
// match.
constexpr Symbol symbols[] = {
    {"plus", "list-add"},
    {"photo", "image-x-generic"},
    {"doc.richtext", "x-office-document"},
    {"rectangle.stack", "view-list-icons"},
    {"square.and.arrow.up", "document-send"},
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedWidth(1);
    // The colour is named by its palette role, not by value, so it comes from the palette in use.
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

}  // namespace

QIcon MainWindow::symbol(const QString& name) {
    for (const Symbol& symbol : symbols) {
        if (name != QLatin1String(symbol.name)) continue;
        const QString own = QStringLiteral(":/shell/icons/") + name + QStringLiteral(".svg");
        // The theme's icon comes first; the copy from the resources is the fallback that Qt
        // returns when the theme has none by that name.
        return QIcon::fromTheme(QString::fromLatin1(symbol.theme), QIcon(own));
    }
    // An unknown name gives a null icon, so the button shows its text alone.
    return {};
}

// The order matters: the stacks and labels, then the toolbar, then the signals, then the first
// refresh(), which writes to all of these and would meet null pointers if it ran earlier.
MainWindow::MainWindow(AppModel& model, ViewFactory views, QWidget* parent)
    : QMainWindow(parent), model_(model), views_(std::move(views)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Lumograph"));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("content"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The update bar's place, above the columns.
    auto* slot = new QWidget(central);
    slot->setObjectName(QStringLiteral("titlebarAccessorySlot"));
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(0);
    outer->addWidget(slot);

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The stretch of 1 gives the columns all spare height, so the slot above takes no more than
    // its content asks for.
    outer->addLayout(columns, 1);

    // The sidebar is made here and stays. The detail and inspector stacks start empty, and
    // refresh() fills them as their views come up.
    QWidget* sidebar = makeView(views_.sidebar, QStringLiteral("Sidebar"), central);
    sidebar->setFixedWidth(sidebarWidth);
    columns->addWidget(sidebar);
    columns->addWidget(divider(central));
    detailStack_ = new QStackedWidget(central);
    detailStack_->setObjectName(QStringLiteral("detail"));
    columns->addWidget(detailStack_, 1);
    // Kept in a field, unlike the sidebar's divider, because it has to hide together with the
    // inspector.
    inspectorDivider_ = divider(central);
    columns->addWidget(inspectorDivider_);
    inspectorStack_ = new QStackedWidget(central);
    inspectorStack_->setObjectName(QStringLiteral("inspector"));
    inspectorStack_->setFixedWidth(inspectorWidth);
    columns->addWidget(inspectorStack_);
    setCentralWidget(central);

    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    // 16 from the window's edge, as the sidebar's and the pages' texts: the status bar
    // itself sets its first item 2 in.
    subtitle_->setContentsMargins(14, 0, 0, 0);
    announcement_ = new QLabel(this);
    announcement_->setObjectName(QStringLiteral("announcement"));
    announcement_->setTextFormat(Qt::PlainText);
    // As far from the right edge as the subtitle is from the left.
    announcement_->setContentsMargins(0, 0, 14, 0);
    // The icon and the text share one container, so that showing or hiding it moves both at once.
    saveFailure_ = new QWidget(this);
    saveFailure_->setObjectName(QStringLiteral("saveFailure"));
    auto* failureLayout = new QHBoxLayout(saveFailure_);
    failureLayout->setContentsMargins(0, 0, 8, 0);
    failureLayout->setSpacing(4);
    auto* failureIcon = new QLabel(saveFailure_);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    failureIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                               .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
    failureLayout->addWidget(failureIcon);
    saveFailureText_ = new QLabel(saveFailure_);
    saveFailureText_->setObjectName(QStringLiteral("saveFailureText"));
    saveFailureText_->setTextFormat(Qt::PlainText);
    failureLayout->addWidget(saveFailureText_);
    // The subtitle stretches over the left side. The other two are permanent widgets, which Qt
    // sets at the right and does not cover with temporary status messages; they stand in the order
    // added, the failure sign left of the announcement.
    statusBar()->addWidget(subtitle_, 1);
    statusBar()->addPermanentWidget(saveFailure_);
    statusBar()->addPermanentWidget(announcement_);
    statusBar()->setSizeGripEnabled(false);

    buildToolbar();
    // A first size that needs no screen; restorePlacement() replaces both values with ones worked
    // out for the screen the window is on.
    setMinimumSize(WindowPlacement::smallestSize);
    resize(WindowPlacement::preferredSize);

    // These signals share one slot that works everything out anew, so it does not matter which of
    // them comes first or how many come for one change.
    for (auto signal : {&AppModel::reportChanged, &AppModel::importingChanged, &AppModel::modeChanged,
                        &AppModel::focusIDChanged, &AppModel::revisionChanged})
        connect(&model_, signal, this, &MainWindow::refresh);
    connect(&model_, &AppModel::saveFailureChanged, this, &MainWindow::showSaveFailure);
    // Signals tell of changes only. What the model already holds at this point, a failed save
    // included, has to be fetched by hand.
    refresh();
    showSaveFailure();
}

QString MainWindow::saveFailureText(const QString& reason) {
    QString sentence = reason;
    // Gives the reason a full stop when it lacks one: "Disk full" becomes "Changes not saved: Disk
    // full. Trying again…", and "Disk full." gives the same words, not two stops.
    if (!sentence.endsWith(QLatin1Char('.'))) sentence += QLatin1Char('.');
    return QStringLiteral("Changes not saved: ") + sentence + QStringLiteral(" Trying again…");
}

void MainWindow::showSaveFailure() {
    const std::optional<QString>& failure = model_.saveFailure();
    // Without a failure the text is emptied as well as hidden, so saveFailureLabel() does not go
    // on holding an old reason.
    saveFailureText_->setText(failure ? saveFailureText(*failure) : QString());
    saveFailure_->setVisible(failure.has_value());
}

void MainWindow::buildToolbar() {
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // This and the context menu policy below take away Qt's own ways to hide the toolbar: the
    // toggle action, and the main window's right-click menu that lists it.
    bar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    auto* add = new QToolButton(bar);
    add->setObjectName(QStringLiteral("addPhotos"));
    add->setText(QStringLiteral("Add Photos"));
    add->setIcon(symbol(QStringLiteral("plus")));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button has no action of its own; a press opens the menu at once.
    add->setPopupMode(QToolButton::InstantPopup);
    add->setToolTip(QStringLiteral("Add a folder of photos (%1) or photos from your Pictures folder (%2). "
                                   "Subfolders become sections.")
                        .arg(Shortcuts::text(Shortcuts::addPhotos()), Shortcuts::text(Shortcuts::addFromPictures())));
    auto* addMenu = new QMenu(add);
    QAction* folder = addMenu->addAction(QStringLiteral("Folder or Photos…"));
    folder->setObjectName(QStringLiteral("addFolderOrPhotos"));
    connect(folder, &QAction::triggered, this, [this] { model_.choosePhotos(); });
    QAction* pictures = addMenu->addAction(QStringLiteral("From Pictures Folder…"));
    pictures->setObjectName(QStringLiteral("addFromPictures"));
    // Raises a field in the model and opens nothing here; ModalPresenter listens for that field
    // and starts the picker.
    connect(pictures, &QAction::triggered, this, [this] { model_.setPhotosPickerShown(true); });
    add->setMenu(addMenu);
    bar->addWidget(add);

    // An expanding spacer on either side of the view picker shares out the free width, which sets
    // the picker midway between the add button and the controls at the right end.
    auto* leading = new QWidget(bar);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(leading);

    viewPicker_ = new QWidget(bar);
    viewPicker_->setObjectName(QStringLiteral("viewPicker"));
    viewPicker_->setAccessibleName(QStringLiteral("View"));
    viewPicker_->setToolTip(QStringLiteral("Caption one photo (%1) or see the report's pages and settings (%2)")
                                .arg(Shortcuts::text(Shortcuts::showPhoto()), Shortcuts::text(Shortcuts::showPages())));
    auto* pickerLayout = new QHBoxLayout(viewPicker_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->setSpacing(0);
    auto* group = new QButtonGroup(viewPicker_);
    // One of the two stays pressed: a click on the segment already chosen does not release it.
    group->setExclusive(true);
    const auto segment = [&](const QString& name, const QString& title, const QString& icon, ViewMode mode) {
        auto* button = new QToolButton(viewPicker_);
        button->setObjectName(name);
        button->setText(title);
        button->setIcon(symbol(icon));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(84);
        group->addButton(button);
        pickerLayout->addWidget(button);
        // Connected to clicked, not toggled: refresh() calls setChecked(), which emits toggled but
        // not clicked, so setting the buttons from the model does not send the mode back to it.
        connect(button, &QToolButton::clicked, this, [this, mode] { AppCommands::showMode(model_, mode); });
        return button;
    };
    viewPhoto_ = segment(QStringLiteral("viewPhoto"), QStringLiteral("Photo"), QStringLiteral("photo"), ViewMode::photo);
    viewPages_ = segment(QStringLiteral("viewPages"), QStringLiteral("Pages"), QStringLiteral("doc.richtext"), ViewMode::pages);
    bar->addWidget(viewPicker_);

    auto* trailing = new QWidget(bar);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(trailing);

    auto* progress = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("importProgress"));
    // A range from 0 to 0 makes Qt show a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 10);
    progress->setToolTip(QStringLiteral("Adding photos…"));
    // A widget in a toolbar is shown and hidden through the action that addWidget() returns, so
    // the action is kept and not the bar.
    progressAction_ = bar->addWidget(progress);

    auto* templates = new QToolButton(bar);
    templates->setObjectName(QStringLiteral("templates"));
    templates->setText(QStringLiteral("Templates"));
    templates->setIcon(symbol(QStringLiteral("rectangle.stack")));
    templates->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    templates->setToolTip(QStringLiteral("Start from a template, or save this report's setup as one (%1)")
                              .arg(Shortcuts::text(Shortcuts::templates())));
    connect(templates, &QToolButton::clicked, this, [this] { model_.setTemplatesShown(true); });
    bar->addWidget(templates);

    export_ = new QToolButton(bar);
    export_->setObjectName(QStringLiteral("export"));
    export_->setText(QStringLiteral("Export"));
    export_->setIcon(symbol(QStringLiteral("square.and.arrow.up")));
    export_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    export_->setToolTip(QStringLiteral("Export the report as a PDF, or the originals as a ZIP (%1)")
                            .arg(Shortcuts::text(Shortcuts::exportPDF())));
    connect(export_, &QToolButton::clicked, this, [this] { model_.requestExport(); });
    bar->addWidget(export_);
}

void MainWindow::restorePlacement() {
    const QRect available = screen()->availableGeometry();
    // Before the native window exists there is no handle to ask, so empty margins are passed on in
    // its place.
    const QMargins frame = WindowPlacement::frame(windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins());
    // Set before any geometry is restored, so that a kept size smaller than this screen's minimum
    // is held to it.
    setMinimumSize(WindowPlacement::minimumSize(available, frame));
    QList<QRect> areas;
    for (const QScreen* each : QGuiApplication::screens()) areas << each->availableGeometry();
    // Qt brings a kept geometry onto the screen it was on, or refuses it when that screen
    // has changed much; a maximised window fits wherever it is.
    const QByteArray kept = QSettings().value(QLatin1String(placementKey)).toByteArray();
    // restoreGeometry() changes the window before the result can be judged. When the result does
    // not fit, the code below has to undo it, not merely go on.
    if (!kept.isEmpty() && restoreGeometry(kept) && (isMaximized() || WindowPlacement::fits(geometry(), {}, areas)))
        return;
    // A refused geometry may have left the window maximised or full screen; the opening geometry
    // is meant for a normal window, so both states are cleared first.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    setGeometry(WindowPlacement::openingGeometry(available, frame));
}

void MainWindow::keepPlacement() const { QSettings().setValue(QLatin1String(placementKey), saveGeometry()); }

QWidget* MainWindow::makeView(const ViewFactory::ViewMaker& maker, const QString& name, QWidget* parent) {
    // An empty maker and a maker that returns null end the same way, in the placeholder. The
    // result is therefore not null, and callers add it to a stack unchecked.
    QWidget* view = maker ? maker(model_, parent) : nullptr;
    if (view) return view;
    // A view that is not part of this build.
    auto* placeholder = new QLabel(name, parent);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setEnabled(false);
    return placeholder;
}

QWidget* MainWindow::detailView() const { return detailStack_->currentWidget(); }

QWidget* MainWindow::inspectorView() const {
    // A hidden stack still has a current widget, the inspector shown last, so the answer is taken
    // from inspector_ and not from the stack.
    return inspector_ == Inspector::none ? nullptr : inspectorStack_->currentWidget();
}

void MainWindow::refresh() {
    detail_ = RootLayout::detail(model_);
    inspector_ = RootLayout::inspector(model_);

    // A reference into the map: the first look-up adds a null entry, and the assignment below
    // fills it. Later calls find the view and reuse it, which keeps its state while another pane
    // shows. Should the widget be destroyed, the QPointer turns null and the view is made again.
    QPointer<QWidget>& detail = detailViews_[detail_];
    if (!detail) {
        switch (detail_) {
            case Detail::emptyReport: detail = makeView(views_.emptyReport, QStringLiteral("Empty report"), detailStack_); break;
            case Detail::pages: detail = makeView(views_.pages, QStringLiteral("Pages"), detailStack_); break;
            case Detail::photo: detail = makeView(views_.photo, QStringLiteral("Photo"), detailStack_); break;
        }
        detailStack_->addWidget(detail);
    }
    detailStack_->setCurrentWidget(detail);

    const bool hasInspector = inspector_ != Inspector::none;
    if (hasInspector) {
        QPointer<QWidget>& view = inspectorViews_[inspector_];
        if (!view) {
            view = inspector_ == Inspector::report
                       ? makeView(views_.reportInspector, QStringLiteral("Report settings"), inspectorStack_)
                       : makeView(views_.photoInspector, QStringLiteral("Photo inspector"), inspectorStack_);
            inspectorStack_->addWidget(view);
        }
        inspectorStack_->setCurrentWidget(view);
    }
    // Hidden, the stack gives its 330 back to the detail pane; the view inside is kept for the
    // next time.
    inspectorStack_->setVisible(hasInspector);
    inspectorDivider_->setVisible(hasInspector);

    const bool hasPhotos = !model_.report().photos.empty();
    viewPicker_->setEnabled(hasPhotos);
    // Both calls are needed. Qt ignores unchecking the pressed button of an exclusive group, so on
    // a change from photo to pages this line does nothing, and checking Pages on the next one
    // releases Photo.
    viewPhoto_->setChecked(model_.mode() == ViewMode::photo);
    viewPages_->setChecked(model_.mode() == ViewMode::pages);
    export_->setEnabled(hasPhotos);
    // importing() is compared as a number: while it is above zero the bar stays.
    progressAction_->setVisible(model_.importing() > 0);

    // "[*]" in a title is Qt's placeholder for the modified mark; doubled it shows as typed.
    QString title = RootLayout::windowTitle(model_);
    title.replace(QStringLiteral("[*]"), QStringLiteral("[[*]]"));
    if (windowTitle() != title) setWindowTitle(title);
    subtitle_->setText(RootLayout::subtitle(model_));
}

}  // namespace lumograph::ui
