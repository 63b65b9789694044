#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace tavlin {

class CancellationSource;

namespace detail {
struct CancellationState;
}

// Undoes a callback registration when destroyed or reset. Never waits for a callback that is
// already running, so callbacks must tolerate being called while (or just after) it is reset.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration() { Reset(); }

    void Reset();

private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

// A cheap, copyable view of a CancellationSource. A default-made token is never canceled.
class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    // False for a token that no source stands behind.
    bool CanBeCanceled() const { return state_ != nullptr; }
    // Throws OperationCanceledError once canceled.
    void ThrowIfCancellationRequested() const;

    // Calls the callback once when the token is canceled, on the canceling thread (a time-out cancels
    // on the deadline thread), or at once on this thread when it already is.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;
    // As above, but the callback runs on the context object's thread through its event loop, and not at
    // all when the object is gone by then.
    [[nodiscard]] CancellationRegistration Register(QObject* context, std::function<void()> callback) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> state_;
};

}  // namespace tavlin
