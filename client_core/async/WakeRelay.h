#pragma once

#include <mutex>

#include "client_core/async/AsyncSignal.h"

namespace tavlin {

// How other threads reach a signal that may go away at any moment (a hub handler that runs just
// after its wait ended): sets go through the relay, and the owner detaches it before the signal is
// destroyed. A detached relay drops every set.
class WakeRelay {
public:
    explicit WakeRelay(AsyncSignal* signal) : signal_(signal) {}

    void Set() {
        std::lock_guard lock(mutex_);
        if (signal_ != nullptr) signal_->Set();
    }
    void Detach() {
        std::lock_guard lock(mutex_);
        signal_ = nullptr;
    }

private:
    std::mutex mutex_;
    AsyncSignal* signal_;
};

}  // namespace tavlin
