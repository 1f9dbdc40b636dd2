// The main of every Qt test program: GoogleTest inside a Qt application object, so that
// timers, queued calls and (in widget tests) windows work as in the application. Widget
// tests are built with LUMOGRAPH_QT_WIDGETS and run on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; built with LUMOGRAPH_QT_SCREENS (a screen layout file of
// the offscreen platform) they always run on those screens. The user's settings are a
// scratch file of the run, never the real user's.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#ifdef LUMOGRAPH_QT_WIDGETS
#include <QApplication>
#include <QStyleFactory>
#else
#include <QCoreApplication>
#endif

#include <cstdlib>

#include "scratch_home.h"

int main(int argc, char** argv) {
    const lumograph::testing::ScratchHome home;
#ifdef LUMOGRAPH_QT_WIDGETS
#ifdef LUMOGRAPH_QT_SCREENS
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" LUMOGRAPH_QT_SCREENS, 1);
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName("LumographTests");
    QCoreApplication::setApplicationName("LumographTests");
    const QTemporaryDir settings;
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, settings.path());
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
