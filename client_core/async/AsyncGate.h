#pragma once

#include <chrono>
#include <stop_token>
#include <utility>

#include <qcoro/qcorotask.h>

#include "client_core/async/AsyncSemaphore.h"

namespace tavlin {

// Lets one holder at a time through; the others queue in arrival order without a limit and each
// resumes on its own thread when the gate is handed to it.
//   auto entering = gate.EnterAsync();
//   AsyncGate::Lease lease = co_await entering;   // released when `lease` goes out of scope
class AsyncGate {
public:
    // Releases the gate it holds when destroyed, unless released or moved from before.
    class Lease {
    public:
        Lease() = default;
        explicit Lease(AsyncGate* gate) : gate_(gate) {}
        Lease(Lease&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Lease& operator=(Lease&& other) noexcept {
            if (this != &other) {
                Release();
                gate_ = std::exchange(other.gate_, nullptr);
            }
            return *this;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { Release(); }

        bool Holds() const { return gate_ != nullptr; }
        void Release() {
            if (gate_ != nullptr) {
                std::exchange(gate_, nullptr)->Release();
            }
        }

    private:
        AsyncGate* gate_ = nullptr;
    };

    AsyncGate() : slot_(1, 1) {}

    QCoro::Task<> WaitAsync() { return slot_.WaitAsync(); }
    // Throws OperationCanceledError when the token is stopped first; the gate is then not taken.
    QCoro::Task<> WaitAsync(std::stop_token token) { return slot_.WaitAsync(std::move(token)); }
    // False when the time-out passed before the gate was handed over.
    QCoro::Task<bool> WaitAsync(std::chrono::milliseconds timeout, std::stop_token token = {}) {
        return slot_.WaitAsync(timeout, std::move(token));
    }
    // Waits for the gate and hands it over as a lease.
    QCoro::Task<Lease> EnterAsync(std::stop_token token = {});

    bool TryWait() { return slot_.TryWait(); }
    // Throws InvalidOperationError when nobody holds the gate.
    void Release() { slot_.Release(); }

    bool IsHeld() const { return slot_.CurrentCount() == 0; }
    std::size_t WaitingCount() const { return slot_.WaitingCount(); }

private:
    AsyncSemaphore slot_;
};

}  // namespace tavlin
