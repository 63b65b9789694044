/*
 * Suspends coroutines until a slot is free, a time-out passes or a token stops. Each WaitAsync
 * overload builds an Awaiter, whose await_suspend either settles the wait at once and lets the
 * coroutine run on, or queues a waiter. A queued waiter is decided later by TryRelease, or by
 * Complete when its timer or token fires, and whoever decides it also resumes it. The count, the
 * queue and the outcomes share one mutex, which is dropped before a coroutine is resumed.
 */
#include "client_core/async/AsyncSemaphore.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "client_core/async/DeadlineScheduler.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/async/ThreadResumer.h"
#include "core/errors/Errors.h"

namespace tavlin {

namespace detail {

// One wait. The awaiter and the queue own it, while the timer and token callbacks hold it weakly.
struct SemaphoreWaiter {
    SemaphoreWaiter(std::coroutine_handle<> h, ThreadResumer r) : handle(h), resumer(std::move(r)) {}
    std::coroutine_handle<> handle;
    ThreadResumer resumer;
    // The fields below are guarded by the semaphore's mutex.
    WaitOutcome outcome = WaitOutcome::Pending;
    // True while the waiter is in the queue, which also means its coroutine is to be resumed by
    // whoever takes it out.
    bool queued = false;
    // 0 means that no time-out is running.
    DeadlineScheduler::Id timer = 0;
    // Only the suspending thread sets it; it is undone when the waiter is destroyed.
    std::optional<CancellationCallback> registration;
};

// Kept in a shared_ptr by the semaphore and its awaiters. The count is the number of free slots,
// from 0 to maxCount, and it is 0 whenever the queue is not empty.
struct SemaphoreState {
    mutable std::mutex mutex;
    int count = 0;
    int maxCount = 1;
    std::deque<std::shared_ptr<SemaphoreWaiter>> queue;
};

namespace {

// Decides a queued (or about to be queued) waiter's wait, once; the first outcome wins.
void Complete(const std::shared_ptr<SemaphoreState>& state, const std::shared_ptr<SemaphoreWaiter>& waiter,
              WaitOutcome outcome) {
    bool resume = false;
    DeadlineScheduler::Id timer = 0;
    {
        std::lock_guard lock(state->mutex);
        // A timer, a token and a release can race for the same waiter; the losers leave here, so
        // the coroutine is resumed once.
        if (waiter->outcome != WaitOutcome::Pending) {
            return;
        }
        waiter->outcome = outcome;
        // A token stopped before the waiter was queued finds this false. The coroutine is then
        // still inside await_suspend, which reads the outcome itself, so it must not be resumed
        // from here.
        if (waiter->queued) {
            waiter->queued = false;
            // The waiter may stand anywhere in the queue; the others keep their order.
            state->queue.erase(std::find(state->queue.begin(), state->queue.end(), waiter));
            resume = true;
        }
        timer = std::exchange(waiter->timer, 0);
    }
    // After a time-out the timer is the caller and has already fired, so there is nothing to
    // cancel.
    if (timer != 0 && outcome != WaitOutcome::TimedOut) {
        DeadlineScheduler::Instance().Cancel(timer);
    }
    // await_resume locks the same mutex, so resuming while holding it could deadlock.
    if (resume) {
        waiter->resumer.Resume(waiter->handle);
    }
}

}  // namespace

}  // namespace detail

using detail::SemaphoreState;
using detail::SemaphoreWaiter;
using detail::WaitOutcome;

// Returning false means the coroutine goes on without suspending and immediate_ holds the result;
// returning true means waiter_ will hold it. A stopped token wins even when a slot is free.
bool AsyncSemaphore::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    if (token_.stop_requested()) {
        immediate_ = WaitOutcome::Canceled;
        return false;
    }
    auto waiter = std::make_shared<SemaphoreWaiter>(handle, ThreadResumer::ForCurrentThread());
    // The waiter owns the registration and the registration owns the callback, so a strong pointer
    // in the callback would be a cycle that keeps the waiter alive.
    std::weak_ptr<SemaphoreState> weakState = state_;
    std::weak_ptr<SemaphoreWaiter> weakWaiter = waiter;
    if (token_.stop_possible()) {
        // Registered before the waiter is queued, so a cancellation racing with us is never missed;
        // a token stopped already runs it here and now.
        waiter->registration.emplace(token_, std::function<void()>([weakState, weakWaiter] {
                                         auto s = weakState.lock();
                                         auto w = weakWaiter.lock();
                                         if (s && w) {
                                             detail::Complete(s, w, WaitOutcome::Canceled);
                                         }
                                     }));
    }
    // Declared after the waiter and so released before it. Destroying the waiter's registration
    // may wait for a callback running on another thread, and that callback may need this mutex.
    std::lock_guard lock(state_->mutex);
    if (waiter->outcome == WaitOutcome::Canceled) {
        immediate_ = WaitOutcome::Canceled;
        return false;
    }
    if (state_->count > 0 && state_->queue.empty()) {
        --state_->count;
        // Setting the outcome makes a cancellation that arrives from now on return early in
        // Complete.
        waiter->outcome = WaitOutcome::Granted;
        immediate_ = WaitOutcome::Granted;
        return false;
    }
    // Checked after the attempt to take a slot, so a zero time-out still succeeds when one is
    // free.
    if (timeout_.has_value() && *timeout_ <= std::chrono::milliseconds::zero()) {
        waiter->outcome = WaitOutcome::TimedOut;
        immediate_ = WaitOutcome::TimedOut;
        return false;
    }
    waiter->queued = true;
    state_->queue.push_back(waiter);
    if (timeout_.has_value()) {
        // Scheduled with the mutex held: a timer that fires at once blocks in Complete until its
        // id is stored and the waiter is queued.
        waiter->timer = DeadlineScheduler::Instance().ScheduleAfter(*timeout_, [weakState, weakWaiter] {
            auto s = weakState.lock();
            auto w = weakWaiter.lock();
            if (s && w) {
                detail::Complete(s, w, WaitOutcome::TimedOut);
            }
        });
    }
    waiter_ = waiter;
    // From here on another thread may resume (and destroy) the coroutine: touch nothing of ours.
    return true;
}

// waiter_ is set only when the coroutine really suspended, so the immediate result has to be
// looked at first.
WaitOutcome AsyncSemaphore::Awaiter::await_resume() const noexcept {
    if (immediate_ != WaitOutcome::Pending) {
        return immediate_;
    }
    std::lock_guard lock(state_->mutex);
    return waiter_->outcome;
}

// (1, 1) starts with its one slot free, as the gate does; (0, 1) starts with none, so the first
// wait suspends until a release.
AsyncSemaphore::AsyncSemaphore(int initialCount, int maxCount) : state_(std::make_shared<SemaphoreState>()) {
    if (maxCount < 1 || initialCount < 0 || initialCount > maxCount) {
        throw ArgumentOutOfRangeError(
            "A semaphore needs 0 <= initial count <= maximum count and a maximum of 1 or more.");
    }
    state_->count = initialCount;
    state_->maxCount = maxCount;
}

AsyncSemaphore::~AsyncSemaphore() = default;

QCoro::Task<> AsyncSemaphore::WaitAsync() {
    // With neither a token nor a time-out the only possible outcome is Granted, so it is not
    // examined.
    Awaiter awaiter(state_, std::nullopt, std::stop_token());
    co_await awaiter;
}

QCoro::Task<> AsyncSemaphore::WaitAsync(std::stop_token token) {
    Awaiter awaiter(state_, std::nullopt, std::move(token));
    const WaitOutcome outcome = co_await awaiter;
    if (outcome == WaitOutcome::Canceled) {
        throw OperationCanceledError();
    }
}

QCoro::Task<bool> AsyncSemaphore::WaitAsync(std::chrono::milliseconds timeout, std::stop_token token) {
    Awaiter awaiter(state_, timeout, std::move(token));
    const WaitOutcome outcome = co_await awaiter;
    if (outcome == WaitOutcome::Canceled) {
        throw OperationCanceledError();
    }
    co_return outcome == WaitOutcome::Granted;
}

bool AsyncSemaphore::TryWait() {
    std::lock_guard lock(state_->mutex);
    if (state_->count > 0 && state_->queue.empty()) {
        --state_->count;
        return true;
    }
    return false;
}

// A slot handed to a waiter never passes through the count. With a maximum of 1, a count of 0 and
// A and B queued, the first release resumes A, the second resumes B, the third raises the count to
// 1 and a fourth returns false.
bool AsyncSemaphore::TryRelease() {
    std::shared_ptr<SemaphoreWaiter> next;
    DeadlineScheduler::Id timer = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->queue.empty()) {
            if (state_->count >= state_->maxCount) {
                return false;
            }
            ++state_->count;
            return true;
        }
        next = std::move(state_->queue.front());
        state_->queue.pop_front();
        next->queued = false;
        // Decided under the lock, so a timer or token firing before the resume finds the wait
        // already settled.
        next->outcome = WaitOutcome::Granted;
        timer = std::exchange(next->timer, 0);
    }
    if (timer != 0) {
        DeadlineScheduler::Instance().Cancel(timer);
    }
    next->resumer.Resume(next->handle);
    return true;
}

void AsyncSemaphore::Release() {
    if (!TryRelease()) {
        throw InvalidOperationError("The semaphore was released more often than it was taken.");
    }
}

// A snapshot: other threads may change it before the caller uses it.
int AsyncSemaphore::CurrentCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
}

std::size_t AsyncSemaphore::WaitingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
}

}  // namespace tavlin
