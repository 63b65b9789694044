#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

namespace tavlin::testing {

// The application object that Qt's event loops need; the one already made by the program when there is one.
inline QCoreApplication& EnsureCoreApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return *existing;
    }
    static int argc = 1;
    static char name[] = "tavlin-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

namespace detail {

template <class T>
QCoro::Task<> Drive(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error, bool& done,
                    QEventLoop& loop) {
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> DriveVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done, QEventLoop& loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

// A task still running past the limit would resume into freed frames: end the test run loudly instead.
inline void RunLoopUntil(const bool& done, QEventLoop& loop, std::chrono::milliseconds limit) {
    if (done) {
        return;
    }
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
    guard.start(limit);
    loop.exec();
    if (!done) {
        std::fprintf(stderr, "RunTask: the task did not finish within %lld ms\n",
                     static_cast<long long>(limit.count()));
        std::abort();
    }
}

}  // namespace detail

// Runs the task on this thread's event loop until it ends; gives its result or raises its error.
template <class T>
T RunTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    EnsureCoreApplication();
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::Drive<T>(std::move(task), result, error, done, loop);
    detail::RunLoopUntil(done, loop, limit);
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

inline void RunTask(QCoro::Task<> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    EnsureCoreApplication();
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::DriveVoid(std::move(task), error, done, loop);
    detail::RunLoopUntil(done, loop, limit);
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace tavlin::testing
