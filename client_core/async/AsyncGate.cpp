/*
 * Waits for the gate's single slot and builds the lease only afterwards, so a canceled wait leaves
 * nothing to release.
 */
#include "client_core/async/AsyncGate.h"

namespace tavlin {

QCoro::Task<AsyncGate::Lease> AsyncGate::EnterAsync(std::stop_token token) {
    auto waiting = slot_.WaitAsync(std::move(token));
    co_await waiting;
    co_return Lease(this);
}

}  // namespace tavlin
