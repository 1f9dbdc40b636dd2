// The launcher badge on the session bus and the announcement as an accessible alert.
#include "qt/qt_test_support.h"
#include "updates/banner/accessible_alert_announcer.h"
#include "updates/banner/launcher_entry_badge.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace lumograph {
namespace {

using lumograph::testing::waitUntil;

// Receives the launcher-entry signals on a bus of the test's own.
class SignalSink : public QObject {
    Q_OBJECT
public:
    QList<QVariantList> received;
public Q_SLOTS:
    // Keeps the arguments as they arrive: first the application address, then the property map,
    // which stays packed as a D-Bus argument until qdbus_cast unpacks it.
    void update(const QDBusMessage& message) { received.push_back(message.arguments()); }
};

// The badge travels as a count the docks understand, and its removal as no count; the
// text reads back as set.
TEST(LauncherEntryBadge, SendsTheCountOnTheSessionBus) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    QProcess bus;
    // With --nofork the daemon stays the direct child of this QProcess, so kill() at the end
    // reaches it. With --print-address it writes its address as a line of output, which is read
    // below.
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return bus.canReadLine(); }, 5000));
    const QString address = QString::fromLatin1(bus.readLine().trimmed());
    // Registers the connection under the name "badge", the one handed to LauncherEntryBadge below.
    // Without it the badge would find no connected bus and return before sending.
    ASSERT_TRUE(QDBusConnection::connectToBus(address, QStringLiteral("badge")).isConnected());

    auto listener = QDBusConnection::connectToBus(address, QStringLiteral("sink"));
    ASSERT_TRUE(listener.isConnected());
    SignalSink sink;
    // The empty service and path match every sender and object, so the interface and signal name
    // alone select the message. This has to precede the first setText, since D-Bus does not hold
    // signals back for late listeners.
    ASSERT_TRUE(listener.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), &sink, SLOT(update(QDBusMessage))));
    // Set without the suffix, so the address expected below also shows that ".desktop" is added.
    QGuiApplication::setDesktopFileName(QStringLiteral("lumograph"));

    LauncherEntryBadge badge(QStringLiteral("badge"));
    badge.setText(QStringLiteral("1"));
    EXPECT_EQ(badge.text(), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return sink.received.size() == 1; }, 5000));
    badge.setText(std::nullopt);
    EXPECT_EQ(badge.text(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return sink.received.size() == 2; }, 5000));

    EXPECT_EQ(sink.received[0][0].toString(), QStringLiteral("application://lumograph.desktop"));
    const auto shown = qdbus_cast<QVariantMap>(sink.received[0][1]);
    EXPECT_EQ(shown.value(QStringLiteral("count")).toLongLong(), 1);
    EXPECT_TRUE(shown.value(QStringLiteral("count-visible")).toBool());
    const auto cleared = qdbus_cast<QVariantMap>(sink.received[1][1]);
    EXPECT_FALSE(cleared.value(QStringLiteral("count-visible")).toBool());

    // Qt keeps named connections for the whole process. If these stayed, a later connectToBus with
    // the same name would return the old connection to a daemon that is gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("sink"));
    QDBusConnection::disconnectFromBus(QStringLiteral("badge"));
    bus.kill();
    bus.waitForFinished();
}

// The text shows in the active main window's status bar, which is also the alert's object.
TEST(AccessibleAlertAnnouncer, ShowsTheTextAndRaisesAnAlert) {
    QMainWindow window;
    // The first call creates the status bar, so the window has one before the announcement looks
    // for it.
    window.statusBar();
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));

    std::vector<std::pair<QAccessible::Event, QObject*>> alerts;
    // Copies the type and object out during the call, so the event itself is not needed
    // afterwards.
    AccessibleAlertAnnouncer announcer([&](QAccessibleEvent* event) {
        alerts.emplace_back(event->type(), event->object());
    });
    announcer.announce(QStringLiteral("Lumograph 2.1 is available."));

    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Lumograph 2.1 is available."));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, QAccessible::Alert);
    EXPECT_EQ(alerts[0].second, window.statusBar());
}

}  // namespace
}  // namespace lumograph

#include "banner_shims_test.moc"
