// Helpers for Qt tests: waiting on the event loop, and finding a named child.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

namespace lumograph::testing {

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
// Use it for anything that waits on a worker or a timer.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// The child of `parent` of type W named `name`; a test failure when there is none.
template <class W>
W* child(QObject& parent, const QString& name) {
    W* widget = parent.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

}  // namespace lumograph::testing
