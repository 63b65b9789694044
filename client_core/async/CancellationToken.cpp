/*
 * Delivers a cancellation to registered callbacks. Register stores a callback in the shared state
 * under an id and returns a registration that removes it again on Reset; Cancel takes the whole
 * map out and runs it on the calling thread. The flag and the map change under one mutex, so a
 * callback registered during a cancellation is either in the map that Cancel takes or is run by
 * Register itself.
 */
#include "client_core/async/CancellationToken.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <utility>

#include "client_core/async/CancellationState.h"
#include "client_core/async/OperationCanceledError.h"

namespace tavlin {

namespace detail {

std::uint64_t CancellationState::Add(std::function<void()> callback) {
    std::lock_guard lock(mutex);
    if (canceled.load()) {
        return 0;
    }
    // Ids start at 1, which leaves 0 free to mean "already canceled".
    const auto id = nextId++;
    callbacks.emplace(id, std::move(callback));
    return id;
}

void CancellationState::Remove(std::uint64_t id) {
    std::function<void()> dropped;
    {
        std::lock_guard lock(mutex);
        const auto found = callbacks.find(id);
        // Already removed, or taken by Cancel. Remove does not wait in the second case, so the
        // callback may still be running, or yet to run, when this returns.
        if (found == callbacks.end()) {
            return;
        }
        dropped = std::move(found->second);
        callbacks.erase(found);
    }
    // `dropped` (and whatever it captured) is destroyed here, outside the lock.
}

void CancellationState::Cancel() {
    std::map<std::uint64_t, std::function<void()>> toRun;
    DeadlineScheduler::Id pendingTimer = 0;
    {
        std::lock_guard lock(mutex);
        // exchange gives the previous value, so only the first call goes on and the callbacks run
        // once.
        if (canceled.exchange(true)) {
            return;
        }
        // Emptying the shared map lets the callbacks run without the lock; a Remove called from
        // one of them just finds nothing.
        toRun.swap(callbacks);
        pendingTimer = std::exchange(timer, 0);
    }
    if (pendingTimer != 0) {
        DeadlineScheduler::Instance().Cancel(pendingTimer);
    }
    for (auto& [id, callback] : toRun) {
        callback();
    }
}

}  // namespace detail

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        // Drops the callback registered here before taking over the other one, which would
        // otherwise stay registered with no owner.
        Reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancellationRegistration::Reset() {
    if (id_ != 0) {
        // The registration does not keep the state alive; when the state is gone, its callbacks
        // went with it.
        if (auto state = state_.lock()) {
            state->Remove(id_);
        }
    }
    state_.reset();
    id_ = 0;
}

bool CancellationToken::IsCancellationRequested() const { return state_ != nullptr && state_->canceled.load(); }

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceledError();
    }
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    // A token without a state can never be canceled, so the callback is dropped and the
    // registration is empty.
    if (state_ == nullptr) {
        return {};
    }
    // Passed as a copy, because the callback is still needed below when the state turns out to be
    // canceled already.
    const auto id = state_->Add(callback);
    if (id == 0) {
        callback();
        return {};
    }
    return CancellationRegistration(state_, id);
}

CancellationRegistration CancellationToken::Register(QObject* context, std::function<void()> callback) const {
    QPointer<QObject> target(context);
    // The registered callback only posts to the object's thread, so even on a token canceled
    // already the caller's callback runs later, from the event loop, and not inside Register.
    return Register([target, callback = std::move(callback)] {
        if (QObject* object = target.data()) {
            QMetaObject::invokeMethod(object, callback, Qt::QueuedConnection);
        }
    });
}

}  // namespace tavlin
