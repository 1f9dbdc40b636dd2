/*
 * Turns the sidebar's actions on a photo or section into calls on the model, keeping no state
 * itself. Most of them first settle which photos are meant, by selection or focus, and then call
 * the model's operation, so the order of the two calls matters.
 */
#include "sidebar_commands.h"

namespace lumograph::app::SidebarCommands {

void showPages(AppModel& model) {
    if (model.mode() != ViewMode::pages) model.setMode(ViewMode::pages);
}

void moveToSection(AppModel& model, const Uuid& photoID, const Uuid& sectionID) {
    // A photo outside the selection replaces it; one inside it takes the whole selection along.
    if (model.selection().count(photoID) == 0) model.select({photoID});
    model.moveSelection(sectionID);
}

bool canMoveToSection(const AppModel& model, const ReportPhoto& photo, const Uuid& sectionID) {
    // Refused only for the photo's own section with fewer than two photos selected; with more,
    // others may come from elsewhere.
    return !(sectionID == photo.sectionID && model.selection().size() < 2);
}

bool pairsTheSelection(const AppModel& model, const Uuid& photoID) {
    return model.selection().size() == 2 && model.selection().count(photoID) != 0;
}

void pair(AppModel& model, const Uuid& photoID) {
    if (!pairsTheSelection(model, photoID)) model.focus(photoID);
    model.pairSelection();
}

void swapPair(AppModel& model, const Uuid& photoID) {
    model.focus(photoID);
    model.swapFocusedPair();
}

void unpair(AppModel& model, const Uuid& photoID) {
    model.focus(photoID);
    model.unpairFocused();
}

void useOnCover(AppModel& model, const Uuid& photoID) {
    model.editReport([&](Report& report) { report.settings.coverPhoto = photoID; });
    model.editReport([](Report& report) { report.settings.coverShowsPhoto = true; });
}

void removeFromReport(AppModel& model, const Uuid& photoID) {
    // Nothing is removed here; the photos are only handed over for confirmation.
    if (model.selection().count(photoID) != 0) {
        model.setRemoveConfirm(model.selection());
    } else {
        model.setRemoveConfirm(PhotoIDs{photoID});
    }
}

void deleteSelection(AppModel& model) {
    if (model.selection().empty()) {
        model.setRemoveConfirm(std::nullopt);
    } else {
        model.setRemoveConfirm(model.selection());
    }
}

void addPhotosHere(AppModel& model, const Uuid& sectionID) {
    model.setCurrentSection(sectionID);
    model.choosePhotos();
}

QString menuTitle(const QString& name) {
    QString title = name;
    // Qt menus read a single & as a shortcut mark and a tab as the start of the key text, so "Bed
    // & Bath" becomes "Bed && Bath" to display correctly.
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return title;
}

}  // namespace lumograph::app::SidebarCommands
