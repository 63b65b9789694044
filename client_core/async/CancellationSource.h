#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "client_core/async/CancellationToken.h"

namespace tavlin {

// Cancels its tokens when asked, after a time-out, or when any token it is linked to is canceled.
// Destroying the source stops its time-out and its links; tokens already canceled stay canceled.
class CancellationSource {
public:
    CancellationSource();
    // Cancels itself once the time-out has passed.
    explicit CancellationSource(std::chrono::milliseconds timeout);
    // Canceled as soon as any of the given tokens is (at once when one already is).
    static CancellationSource CreateLinked(const std::vector<CancellationToken>& tokens);

    CancellationSource(CancellationSource&&) noexcept = default;
    CancellationSource& operator=(CancellationSource&& other) noexcept;
    CancellationSource(const CancellationSource&) = delete;
    CancellationSource& operator=(const CancellationSource&) = delete;
    ~CancellationSource();

    CancellationToken Token() const;
    bool IsCancellationRequested() const;

    // Runs the registered callbacks on this thread; later calls do nothing.
    void Cancel();
    // (Re)starts the time-out; has no effect once canceled.
    void CancelAfter(std::chrono::milliseconds timeout);

private:
    void Detach();
    std::shared_ptr<detail::CancellationState> state_;
    std::vector<CancellationRegistration> links_;
};

}  // namespace tavlin
