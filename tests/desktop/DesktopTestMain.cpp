#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "client_core/http/NetworkAccessHandler.h"

// Widget tests need one application object for the whole run (QT_QPA_PLATFORM=offscreen under ctest).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // What the last test left to the event loop ends before the process does: a stopped background
    // queue resumes (into nothing) and frees its wait, deferred deletes run, and a request still waiting
    // for the shared development server gets its answer, so its coroutines end instead of leaking.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200 || (tavlin::NetworkAccessHandler::RequestsWaiting() > 0 && clock.elapsed() < 10'000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
