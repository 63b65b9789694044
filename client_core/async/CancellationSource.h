#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "client_core/async/Cancellation.h"
#include "client_core/async/DeadlineScheduler.h"

namespace tavlin {

// A std::stop_source that also stops after a time-out, or as soon as any token it is linked to
// stops. Destroying it ends its time-out and its links; tokens already stopped stay stopped. Use one
// source from one thread at a time; its tokens may go anywhere.
class CancellationSource {
public:
    CancellationSource() = default;
    // Stops itself once the time-out has passed.
    explicit CancellationSource(std::chrono::milliseconds timeout);
    // Stopped as soon as any of the given tokens is (at once when one already is).
    static CancellationSource CreateLinked(const std::vector<std::stop_token>& tokens);

    CancellationSource(CancellationSource&& other) noexcept;
    CancellationSource& operator=(CancellationSource&& other) noexcept;
    CancellationSource(const CancellationSource&) = delete;
    CancellationSource& operator=(const CancellationSource&) = delete;
    ~CancellationSource();

    std::stop_token Token() const { return source_.get_token(); }
    bool IsCancellationRequested() const { return source_.stop_requested(); }

    // Runs the tokens' callbacks on this thread; later calls do nothing.
    void Cancel() { source_.request_stop(); }
    // (Re)starts the time-out; a zero or negative one stops at once.
    void CancelAfter(std::chrono::milliseconds timeout);

private:
    void Detach();

    std::stop_source source_;
    DeadlineScheduler::Id timer_ = 0;
    std::vector<std::unique_ptr<CancellationCallback>> links_;
};

}  // namespace tavlin
