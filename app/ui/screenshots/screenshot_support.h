// What the screenshot tools share: waiting on the event loop and writing a widget's PNG.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QString>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace lumograph::screenshots {

// Runs the event loop until `done` holds or `ms` passes; returns whether it held.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Lets pending layouts, repaints and queued work finish.
inline void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Writes `widget` as FOLDER/NAME.png once it has settled, and says so on stderr.
inline bool save(QWidget* widget, const QString& folder, const QString& name) {
    settle();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = widget && widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace lumograph::screenshots
