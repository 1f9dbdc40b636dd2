/*
 * Fills the main window's menu bar and ties it to the model. The constructor adds the menus from
 * left to right, each item running a small lambda on the model or a hook. Items are found again by
 * objectName through action(), which is how updateEnabled() reaches them whenever the report,
 * focus or selection changes. The static functions hold the commands that need more than one model
 * call or a check first.
 */
#include "app_commands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "menuwright/application_menu.h"
#include "menuwright/edit_menu.h"
#include "menuwright/menu_baseline.h"
#include "sidelist/feed/more_apps_hosts.h"

namespace lumograph::ui {

using app::AppModel;
using app::PhotoIDs;
using app::ViewMode;

QString Shortcuts::text(const QKeySequence& sequence) { return sequence.toString(QKeySequence::NativeText); }

AppCommands::AppCommands(AppModel& model, QMainWindow& window, Hooks hooks)
    : QObject(&window), model_(model), window_(&window), hooks_(std::move(hooks)) {
    // QMainWindow makes its menu bar on the first call, so the window needs none beforehand.
    QMenuBar& bar = *window.menuBar();

    menuwright::ApplicationMenu appMenu;
    appMenu.appName = QStringLiteral("Lumograph");
    // Read from hooks_, not from the parameter, which the initializer list has already moved from.
    appMenu.about = hooks_.about;
    appMenu.checkForUpdates = hooks_.checkForUpdates;
    appMenu.moreApps = hooks_.moreApps;
    appMenu.settings = hooks_.settings;
    appMenu.quit = hooks_.quit;
    appMenu.addTo(bar);

    QMenu& file = *bar.addMenu(QStringLiteral("File"));
    file.setObjectName(QStringLiteral("fileMenu"));
    add(file, "addPhotos", QStringLiteral("Add Folder or Photos…"), Shortcuts::addPhotos(),
        [this] { model_.choosePhotos(); });
    add(file, "addFromPictures", QStringLiteral("Add from Pictures Folder…"), Shortcuts::addFromPictures(),
        [this] { model_.setPhotosPickerShown(true); });
    file.addSeparator();
    add(file, "newReport", QStringLiteral("New Report…"), Shortcuts::newReport(),
        [this] { model_.setNewReportConfirm(true); });
    add(file, "templates", QStringLiteral("Templates…"), Shortcuts::templates(),
        [this] { model_.setTemplatesShown(true); });
    // Kept because addCloseWindow() at the end is handed this separator together with the File
    // menu.
    QAction* saveGroup = file.addSeparator();
    add(file, "exportPDF", QStringLiteral("Export PDF…"), Shortcuts::exportPDF(), [this] { model_.requestExport(); });
    add(file, "exportZIP", QStringLiteral("Export Originals as ZIP…"), Shortcuts::exportZIP(),
        [this] { model_.exportOriginals(); });

    // Menus stand in the bar in the order they are added, so this call stays between File and
    // Report.
    menuwright::EditMenu::add(bar);

    QMenu& report = *bar.addMenu(QStringLiteral("Report"));
    report.setObjectName(QStringLiteral("reportMenu"));
    add(report, "showPhoto", QStringLiteral("Show Photo"), Shortcuts::showPhoto(),
        [this] { showMode(model_, ViewMode::photo); });
    add(report, "showPages", QStringLiteral("Show Pages"), Shortcuts::showPages(),
        [this] { showMode(model_, ViewMode::pages); });
    report.addSeparator();
    // The sign carries the direction here and in the Photo menu: -1 is previous, up or left, and 1
    // is next, down or right.
    add(report, "previousPhoto", QStringLiteral("Previous Photo"), Shortcuts::previousPhoto(),
        [this] { model_.moveFocus(-1); });
    add(report, "nextPhoto", QStringLiteral("Next Photo"), Shortcuts::nextPhoto(), [this] { model_.moveFocus(1); });
    report.addSeparator();
    add(report, "newSection", QStringLiteral("New Section…"), Shortcuts::newSection(), [this] { newSection(model_); });
    add(report, "sections", QStringLiteral("Sections…"), Shortcuts::sections(), [this] { model_.setSectionsShown(true); });
    report.addSeparator();
    // An empty key sequence means no shortcut; add() then leaves the action without one.
    add(report, "pairInOrder", QStringLiteral("Pair All in Order (1 with 2, 3 with 4…)"), {},
        [this] { model_.pairInOrder(std::nullopt); });
    add(report, "pairByName", QStringLiteral("Pair by File Name (\u201Cbefore\u201D / \u201Cafter\u201D)"), {},
        [this] { model_.pairByName(); });

    QMenu& photo = *bar.addMenu(QStringLiteral("Photo"));
    photo.setObjectName(QStringLiteral("photoMenu"));
    add(photo, "moveUp", QStringLiteral("Move Up"), Shortcuts::moveUp(), [this] { model_.moveFocusedPhoto(-1); });
    add(photo, "moveDown", QStringLiteral("Move Down"), Shortcuts::moveDown(), [this] { model_.moveFocusedPhoto(1); });
    photo.addSeparator();
    add(photo, "rotateRight", QStringLiteral("Rotate Right"), Shortcuts::rotateRight(), [this] { model_.rotate(1); });
    add(photo, "rotateLeft", QStringLiteral("Rotate Left"), Shortcuts::rotateLeft(), [this] { model_.rotate(-1); });
    photo.addSeparator();
    add(photo, "pair", QStringLiteral("Pair as Before and After"), Shortcuts::pair(), [this] { model_.pairSelection(); });
    add(photo, "swapPair", QStringLiteral("Swap Before and After"), {}, [this] { model_.swapFocusedPair(); });
    add(photo, "unpair", QStringLiteral("Unpair"), {}, [this] { model_.unpairFocused(); });
    photo.addSeparator();
    add(photo, "useOnCover", QStringLiteral("Use on the Cover"), {}, [this] { useOnCover(model_); });
    // The photos are worked out when the item is triggered, not when the menu is built. This only
    // hands them over for confirmation; nothing is removed here.
    add(photo, "removeFromReport", QStringLiteral("Remove from Report"), Shortcuts::removeFromReport(),
        [this] { model_.setRemoveConfirm(photosToRemove(model_)); });

    menuwright::MenuBaseline baseline;
    baseline.close = menuwright::CloseWindowAction::standard();
    baseline.help = menuwright::MenuHelp::opening(
        QStringLiteral("Lumograph"),
        QUrl(QStringLiteral("https://") + sidelist::MoreAppsHosts::makerSite() + QStringLiteral("/mac/lumograph")));
    baseline.addCloseWindow(file, saveGroup);
    baseline.addHelpMenu(bar);

    // The braced list compiles only while the three signals share one signature. State that
    // updateEnabled() reads but that changes without one of these signals would leave items out of
    // date, so a new condition there may need its signal here.
    for (auto signal : {&AppModel::reportChanged, &AppModel::focusIDChanged, &AppModel::selectionChanged})
        connect(&model_, signal, this, &AppCommands::updateEnabled);
    // The signals report later changes only, so the first state is set by hand, after all items
    // exist.
    updateEnabled();
}

QAction* AppCommands::add(QMenu& menu, const QString& name, const QString& title, const QKeySequence& shortcut,
                          std::function<void()> run) {
    // The menu owns the action and the menu bar owns the menu, which puts the action within reach
    // of the search in action().
    QAction* action = menu.addAction(title);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    // The lambda drops the checked flag that triggered() sends. With this object as context, the
    // connection ends when it is destroyed.
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

QAction* AppCommands::action(const QString& name) const {
    // The QPointer is null once the window is gone, and callers then get null as for an unknown
    // name.
    if (!window_) return nullptr;
    // The search goes down through all menus and returns the first match, so a name must be unique
    // across the whole bar.
    return window_->menuBar()->findChild<QAction*>(name);
}

void AppCommands::updateEnabled() {
    const auto& photos = model_.report().photos;
    const bool focused = model_.focusedPhoto().has_value();
    // Testing focused first guards the dereference, which relies on a focused photo having a focus
    // ID. A null result means the photo is in no pair.
    const bool paired = focused && model_.report().pairContaining(*model_.focusID()) != nullptr;
    // A name that matches no action is skipped silently, so renaming an item in the constructor
    // means renaming it here too. Items not listed, such as New Report…, are left as they were
    // created.
    const auto set = [this](const char* name, bool enabled) {
        if (QAction* item = action(QString::fromLatin1(name))) item->setEnabled(enabled);
    };
    set("exportPDF", !photos.empty());
    set("exportZIP", !photos.empty());
    set("showPhoto", focused);
    set("pairInOrder", photos.size() >= 2);
    set("pairByName", photos.size() >= 2);
    // These act on the focused photo alone, so a selection without a focus does not enable them.
    for (const char* name : {"moveUp", "moveDown", "rotateRight", "rotateLeft", "useOnCover"}) set(name, focused);
    set("pair", model_.canPair());
    set("swapPair", paired);
    set("unpair", paired);
    set("removeFromReport", focused || !model_.selection().empty() || model_.focusID().has_value());
}

PhotoIDs AppCommands::photosToRemove(const AppModel& model) {
    // The selection wins outright: with A and B selected and the focus on C, the result is A and
    // B, without C. Only an empty selection falls back to the focus, and with neither the list is
    // empty.
    if (!model.selection().empty()) return model.selection();
    if (model.focusID()) return {*model.focusID()};
    return {};
}

void AppCommands::useOnCover(AppModel& model) {
    if (!model.focusID()) return;
    const Uuid id = *model.focusID();
    // The ID was copied out above, so this edit does not depend on the focus. Choosing the photo
    // alone would leave coverShowsPhoto as it was, hence the second edit.
    model.editReport([&](Report& report) { report.settings.coverPhoto = id; });
    model.editReport([](Report& report) { report.settings.coverShowsPhoto = true; });
}

void AppCommands::newSection(AppModel& model) {
    model.setSectionsShown(true);
    model.addSection(QString());
}

void AppCommands::showMode(AppModel& model, ViewMode mode) {
    if (model.mode() != mode) model.setMode(mode);
}

}  // namespace lumograph::ui
