/*
 * Picks the folder a file panel opens in and stores the last one used. Both directions apply
 * isFolder(), so a remembered folder that has since vanished is passed over at the next start.
 */
#include "panel_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace lumograph::app::PanelFolders {

namespace {

bool isFolder(const QString& path) { return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir(); }

}  // namespace

QString start(const char* key, QStandardPaths::StandardLocation first) {
    const QVariant stored = QSettings().value(QLatin1String(key));
    if (stored.typeId() == QMetaType::QString && isFolder(stored.toString())) return stored.toString();
    const QString preferred = QStandardPaths::writableLocation(first);
    if (isFolder(preferred)) return preferred;
    return QDir::homePath();
}

void remember(const char* key, const QString& chosen) {
    // absolutePath() is the parent: choosing "/a/b.jpg" remembers "/a".
    const QString folder = QFileInfo(chosen).absolutePath();
    if (isFolder(folder)) QSettings().setValue(QLatin1String(key), folder);
}

}  // namespace lumograph::app::PanelFolders
