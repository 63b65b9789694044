#pragma once

#include <chrono>
#include <limits>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "client_core/async/AsyncSemaphore.h"

namespace tavlin {

// Wakes waiting coroutines. Each Set wakes the first waiter or, when nobody waits, is kept for the
// next wait, up to maxPending kept sets: with the default of one, sets that pile up while nobody
// waits merge into one wake-up; with Unbounded every set counts.
class AsyncSignal {
public:
    static constexpr int Unbounded = std::numeric_limits<int>::max();

    explicit AsyncSignal(int maxPending = 1) : slots_(0, maxPending) {}

    void Set() { slots_.TryRelease(); }

    // True when a set arrived, false when the time-out passed first. Throws OperationCanceledError
    // when the token is stopped first.
    QCoro::Task<bool> WaitAsync(std::chrono::milliseconds timeout, std::stop_token token = {}) {
        return slots_.WaitAsync(timeout, std::move(token));
    }
    // Waits without a time limit.
    QCoro::Task<> WaitAsync(std::stop_token token = {}) { return slots_.WaitAsync(std::move(token)); }

    // Takes a kept set without waiting.
    bool TryWait() { return slots_.TryWait(); }
    int PendingCount() const { return slots_.CurrentCount(); }
    std::size_t WaitingCount() const { return slots_.WaitingCount(); }

private:
    AsyncSemaphore slots_;
};

}  // namespace tavlin
