#pragma once

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "client_core/async/Cancellation.h"

namespace tavlin {

namespace detail {
struct SemaphoreState;
struct SemaphoreWaiter;
enum class WaitOutcome { Pending, Granted, TimedOut, Canceled };
}  // namespace detail

// A counting semaphore for coroutines. Waiters queue in arrival order and a released slot goes
// straight to the first of them, so no later caller can overtake a waiting one. A waiter resumes on
// the thread it waited on. Destroy it only when nobody waits on it any more.
class AsyncSemaphore {
public:
    AsyncSemaphore(int initialCount, int maxCount);
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;
    ~AsyncSemaphore();

    // Waits without a time limit.
    QCoro::Task<> WaitAsync();
    // Throws OperationCanceledError when the token is stopped first (the slot is then not taken).
    QCoro::Task<> WaitAsync(std::stop_token token);
    // False when the time-out passed first; a zero time-out only tries. Throws OperationCanceledError
    // when the token is stopped first.
    QCoro::Task<bool> WaitAsync(std::chrono::milliseconds timeout, std::stop_token token = {});

    // Takes a slot when one is free and nobody is queued.
    bool TryWait();
    // Hands a slot to the first waiter or frees it; throws InvalidOperationError when every slot is free.
    void Release();
    // As Release, but false instead of an error when every slot is already free.
    bool TryRelease();

    int CurrentCount() const;
    std::size_t WaitingCount() const;

    // The awaiter behind WaitAsync, for code that wants to skip the task frame.
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<detail::SemaphoreState> state, std::optional<std::chrono::milliseconds> timeout,
                std::stop_token token)
            : state_(std::move(state)), timeout_(timeout), token_(std::move(token)) {}
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle);
        detail::WaitOutcome await_resume() const noexcept;

    private:
        std::shared_ptr<detail::SemaphoreState> state_;
        std::optional<std::chrono::milliseconds> timeout_;
        std::stop_token token_;
        std::shared_ptr<detail::SemaphoreWaiter> waiter_;
        detail::WaitOutcome immediate_ = detail::WaitOutcome::Pending;
    };

private:
    std::shared_ptr<detail::SemaphoreState> state_;
};

}  // namespace tavlin
