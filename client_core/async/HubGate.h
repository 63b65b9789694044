#pragma once

#include <deque>
#include <utility>

#include <qcoro/qcorotask.h>

#include "client_core/async/HubPromise.h"

namespace tavlin {

// A one-slot gate for coroutines of one thread: connection changes of a hub client go through it one at
// a time, and waiting has no time limit. The lock releases the slot when it goes out of scope.
class HubGate {
public:
    class Lock {
    public:
        Lock() = default;
        explicit Lock(HubGate* gate) : gate_(gate) {}
        Lock(Lock&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Lock& operator=(Lock&& other) noexcept {
            if (this != &other) {
                Release();
                gate_ = std::exchange(other.gate_, nullptr);
            }
            return *this;
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { Release(); }
        void Release() {
            if (auto* gate = std::exchange(gate_, nullptr)) gate->Leave();
        }

    private:
        HubGate* gate_ = nullptr;
    };

    QCoro::Task<Lock> EnterAsync() {
        if (!taken_) {
            taken_ = true;
            co_return Lock(this);
        }
        HubSignal turn;
        waiters_.push_back(turn);
        co_await turn;  // the slot was handed over by Leave
        co_return Lock(this);
    }

    bool IsTaken() const { return taken_; }

private:
    void Leave() {
        if (waiters_.empty()) {
            taken_ = false;
            return;
        }
        const HubSignal next = waiters_.front();
        waiters_.pop_front();
        next.SetValue({});
    }

    bool taken_ = false;
    std::deque<HubSignal> waiters_;
};

}  // namespace tavlin
