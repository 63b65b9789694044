/*
 * Lets coroutines wait for a count that other threads may release, with a time limit and a stop
 * token. Release raises the count under the mutex and queues a poke. On the signal's own thread
 * the poke resumes the waiters, and each tries to take a count or waits again for the time left. A
 * poke is thus just a hint; the count decides.
 */
#include "client_core/monitors/WakeSignal.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "client_core/http/HttpErrors.h"

namespace tavlin {

WakeSignal::WakeSignal(int maxCount, QObject* parent) : QObject(parent), maxCount_(maxCount) {}

WakeSignal::~WakeSignal() {
    for (WakePokeAwaiter* waiter : waiters_) waiter->signal_ = nullptr;  // they end by their timers
}

WakePokeAwaiter::~WakePokeAwaiter() {
    if (signal_ != nullptr) {
        auto& list = signal_->waiters_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (timer_ != nullptr) {
        timer_->stop();
        timer_->deleteLater();  // may be in the middle of its own timeout signal
    }
}

void WakePokeAwaiter::Suspend(std::coroutine_handle<> handle) {
    handle_ = handle;
    signal_->waiters_.push_back(this);
    timer_ = new QTimer();
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Resume(); });
    timer_->start(timeout_);
}

void WakePokeAwaiter::Resume() {
    if (!handle_) {
        return;
    }
    if (signal_ != nullptr) {
        auto& list = signal_->waiters_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        signal_ = nullptr;
    }
    timer_->stop();
    // Emptied before resuming, so that the coroutine can't be resumed twice; resuming may destroy
    // this awaiter, so nothing follows.
    std::coroutine_handle<> handle = std::exchange(handle_, {});
    handle.resume();
}

void WakeSignal::WakeWaiters() {
    std::vector<WakePokeAwaiter*> waiters;
    // Swapped out first: a waiter that waits again while being resumed joins the new list and is
    // left for the next poke.
    waiters.swap(waiters_);
    for (WakePokeAwaiter* waiter : waiters) waiter->signal_ = nullptr;
    for (WakePokeAwaiter* waiter : waiters) {
        waiter->timer_->stop();
        std::coroutine_handle<> handle = std::exchange(waiter->handle_, {});
        if (handle) handle.resume();
    }
}

bool WakeSignal::Release() {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || count_ >= maxCount_) {
            return false;
        }
        ++count_;
    }
    Poke();
    return true;
}

void WakeSignal::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

int WakeSignal::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool WakeSignal::TryTake() {
    std::lock_guard lock(mutex_);
    if (count_ == 0) {
        return false;
    }
    --count_;
    return true;
}

void WakeSignal::Poke() {
    // Queued, so that a release from a hub or network thread resumes the waiter on its own thread.
    QMetaObject::invokeMethod(
        this, [this] { WakeWaiters(); }, Qt::QueuedConnection);
}

QCoro::Task<bool> WakeSignal::WaitAsync(std::chrono::milliseconds timeout, std::stop_token cancel) {
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    if (TryTake()) {
        co_return true;
    }
    // Fixed once, so pokes that bring no count don't extend the wait: with 3000 ms, a fruitless
    // poke after 1000 ms leaves 2000 ms for the next round.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Runs on the thread that requests the stop, or at once if the stop came after the check
    // above; the poke is queued, so it still finds the coroutine suspended.
    std::stop_callback onStop(cancel, [this] { Poke(); });
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            co_return false;
        }
        WakePokeAwaiter awaiter(this, left);
        co_await awaiter.Wait();
        // Looked at before the count, so a cancelled wait takes nothing.
        if (cancel.stop_requested()) {
            throw OperationCanceledError();
        }
        if (TryTake()) {
            co_return true;
        }
    }
}

}  // namespace tavlin
