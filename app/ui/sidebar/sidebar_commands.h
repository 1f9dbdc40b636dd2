#pragma once

#include <QString>

#include "app_model.h"

namespace lumograph::app {

// What the sidebar's report card, context menus and delete command do to the model. A row
// command acts on the whole selection when the row is part of it, and on that row alone
// otherwise.
//
// Threads: main thread only (they change the model).
namespace SidebarCommands {

// The report card: the page preview, when it is not shown already.
void showPages(AppModel& model);

// "Move to Section": the photo (or the selection holding it) moves to the section.
void moveToSection(AppModel& model, const Uuid& photoID, const Uuid& sectionID);
// Whether the section's entry is enabled for the photo: not its own section while fewer
// than two photos are selected.
bool canMoveToSection(const AppModel& model, const ReportPhoto& photo, const Uuid& sectionID);

// Whether the pair entry pairs the two selected photos ("Pair the Two as Before and After")
// rather than the photo with the next one ("Pair with the Next Photo").
bool pairsTheSelection(const AppModel& model, const Uuid& photoID);
void pair(AppModel& model, const Uuid& photoID);
void swapPair(AppModel& model, const Uuid& photoID);
void unpair(AppModel& model, const Uuid& photoID);

// The photo becomes the cover photo, and the cover shows it: two report changes.
void useOnCover(AppModel& model, const Uuid& photoID);
// Asks to remove the selection when it holds the photo, else the photo alone.
void removeFromReport(AppModel& model, const Uuid& photoID);
// The Delete key: asks to remove the selection; with nothing selected asks nothing.
void deleteSelection(AppModel& model);

// The section's header menu.
void addPhotosHere(AppModel& model, const Uuid& sectionID);

// A name from data as a menu title: "&" doubled so it is not taken for a mnemonic, and tabs
// (which would start the shortcut column) made spaces.
QString menuTitle(const QString& name);

}  // namespace SidebarCommands

}  // namespace lumograph::app
