// A stand-in for Lumograph that starts one program the way Lumograph does, with the quit
// signals held as Lumograph holds them, for the test of what that program inherits.
//
//   opener_child link <address>    a link: the desktop's browser (xdg-open, or $BROWSER)
//   opener_child folder <file>     Show in Folder, when no file manager answers on D-Bus
//   opener_child relaunch <path>   the program started again after an update
//
// Exits 0 once the program is started, 1 when it could not be, 2 on a wrong command line.
#include <QApplication>
#include <QProcess>
#include <QUrl>

#include "qt_desktop.h"
#include "quit_signals.h"

using namespace lumograph::ui;

int main(int argc, char** argv) {
    if (!QuitSignals::hold()) return 1;
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) return 2;
    const QString& way = arguments[1];
    const QString& target = arguments[2];
    QtDesktop desktop;
    if (way == QLatin1String("link")) return desktop.openUrl(QUrl(target)) ? 0 : 1;
    if (way == QLatin1String("folder")) {
        desktop.revealFile(target);
        return 0;
    }
    if (way == QLatin1String("relaunch")) return QProcess::startDetached(target, {}) ? 0 : 1;
    return 2;
}
