/*
 * Wraps a task in a coroutine that awaits it, drops a cancellation and passes any other exception
 * to one process-wide handler, or to stderr while none is set.
 */
#include "client_core/async/FireAndForget.h"

#include <cstdio>
#include <mutex>

#include "client_core/async/OperationCanceledError.h"

namespace tavlin {

namespace {

struct HandlerSlot {
    std::mutex mutex;
    UnobservedTaskHandler handler;
};

HandlerSlot& Slot() {
    static auto* slot = new HandlerSlot();
    return *slot;
}

void Report(std::exception_ptr error) {
    UnobservedTaskHandler handler;
    {
        std::lock_guard lock(Slot().mutex);
        // Copied so that the handler runs without the mutex and may itself install another one.
        handler = Slot().handler;
    }
    if (handler) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unobserved task exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unobserved task exception\n");
    }
}

QCoro::Task<> Watch(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (const OperationCanceledError&) {
        // Its owner went away; nothing was lost.
    } catch (...) {
        Report(std::current_exception());
    }
}

}  // namespace

void SetUnobservedTaskHandler(UnobservedTaskHandler handler) {
    std::lock_guard lock(Slot().mutex);
    Slot().handler = std::move(handler);
}

// The returned task can be dropped: a QCoro coroutine starts at once and runs on without its Task
// object, keeping the moved-in task in its own frame.
void FireAndForget(QCoro::Task<> task) { Watch(std::move(task)); }

}  // namespace tavlin
