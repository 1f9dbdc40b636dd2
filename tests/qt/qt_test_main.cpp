// The main of every Qt test program: GoogleTest inside a Qt application object, so that
// timers, queued calls and (in widget tests) windows work as in the application. Widget
// tests are built with LUMOGRAPH_QT_WIDGETS and run on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <gtest/gtest.h>

#ifdef LUMOGRAPH_QT_WIDGETS
#include <QApplication>
#include <QStyleFactory>
#else
#include <QCoreApplication>
#endif

#include <cstdlib>

int main(int argc, char** argv) {
#ifdef LUMOGRAPH_QT_WIDGETS
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName("LumographTests");
    QCoreApplication::setApplicationName("LumographTests");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
