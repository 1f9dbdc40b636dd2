/*
 * Turns a badge text into one broadcast D-Bus signal that holds the application's desktop-file
 * address and a map with a count and its visibility.
 */
#include "updates/banner/launcher_entry_badge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace lumograph {

namespace {

QString applicationUri() {
    QString desktop = QGuiApplication::desktopFileName();
    if (desktop.isEmpty()) desktop = QCoreApplication::applicationName().toLower();
    if (!desktop.endsWith(QStringLiteral(".desktop"))) desktop += QStringLiteral(".desktop");
    return QStringLiteral("application://") + desktop;
}

}  // namespace

void LauncherEntryBadge::setText(const std::optional<QString>& text) {
    text_ = text;
    auto bus = connectionName_.isEmpty() ? QDBusConnection::sessionBus()
                                         : QDBusConnection(connectionName_);
    if (!bus.isConnected()) return;
    bool isNumber = false;
    // Null, empty and non-numeric texts leave isNumber false and go out as count 0, not visible;
    // "3" goes out as 3, visible.
    const qlonglong count = text ? text->toLongLong(&isNumber) : 0;
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), isNumber ? count : 0);
    properties.insert(QStringLiteral("count-visible"), isNumber);
    auto signal = QDBusMessage::createSignal(QStringLiteral("/com/lumograph/LauncherEntry"),
                                             QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                             QStringLiteral("Update"));
    signal << applicationUri() << properties;
    bus.send(signal);
}

}  // namespace lumograph
