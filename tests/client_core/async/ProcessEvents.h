#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <functional>

#include "testserver/RunTask.h"

namespace tavlin::testing {

// Runs the calling thread's event loop until the condition holds or the time limit passes; returns
// the condition's last value. For waits whose end no task reports (callbacks, other threads).
inline bool ProcessEventsUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    EnsureCoreApplication();
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace tavlin::testing
