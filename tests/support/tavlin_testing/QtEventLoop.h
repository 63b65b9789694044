#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace tavlin::testing {

// The one application object that Qt's event loops, sockets and timers need; made on first use and
// kept for the whole test run.
inline void EnsureCoreApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "tavlin-tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    }
}

// Runs the calling thread's event loop until the condition holds or the time limit passes; returns
// the condition's last value.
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

namespace detail {

template <typename T>
struct AwaitedResult {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<> AwaitInto(QCoro::Task<T>* task, AwaitedResult<T>* result) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await *task;
        } else {
            result->value.emplace(co_await *task);
        }
    } catch (...) {
        result->error = std::current_exception();
    }
    result->done = true;
}

}  // namespace detail

// Runs the event loop until the task ends and gives its result or rethrows its error. Unlike
// QCoro::waitFor, a failing task does not leave the loop running for ever.
template <typename T>
T Await(QCoro::Task<T>& task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    detail::AwaitedResult<T> result;
    auto watcher = detail::AwaitInto(&task, &result);
    if (!ProcessEventsUntil([&] { return result.done; }, limit)) {
        throw std::runtime_error("The task did not finish in time.");
    }
    if (result.error) {
        std::rethrow_exception(result.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result.value);
    }
}

template <typename T>
T Await(QCoro::Task<T>&& task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return Await(task, limit);
}

}  // namespace tavlin::testing
