#pragma once

#include <QStandardPaths>
#include <QString>

// Where the open and save panels start: the folder photos were last added from, and the
// folder a report or its originals were last exported to, both kept in the user's settings
// across launches. Until a folder is remembered, or once it is gone, a panel starts in the
// user's Pictures folder (adding) or Documents folder (exporting), else in the home folder.
//
// Threads: main thread (the application's QSettings).
namespace lumograph::app::PanelFolders {

// The settings keys, each an absolute folder path.
inline constexpr const char* addKey = "addPhotosFolder";
inline constexpr const char* exportKey = "exportFolder";

// The folder a panel starts in: the one remembered under `key` while it exists, else
// `first` while that exists, else the home folder.
QString start(const char* key, QStandardPaths::StandardLocation first);

// Remembers the folder that holds `chosen`, a file or folder picked in a panel.
void remember(const char* key, const QString& chosen);

}  // namespace lumograph::app::PanelFolders
