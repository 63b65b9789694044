#pragma once

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "client_core/async/OperationCanceledError.h"

namespace tavlin {

// A result that completes once and that any number of coroutines may await. Awaiters are resumed
// through their thread's event loop on a later turn, never from inside the code that completed it (a
// click handler, say), so a resumed awaiter may tear down the control whose handler got it there.
// A cancelled or abandoned source resumes its awaiters with OperationCanceledError. Copies share one result.
// Single-threaded: complete and await on one thread.
template <class T>
class CompletionSource {
public:
    CompletionSource() : state_(std::make_shared<State>()) {}

    bool IsCompleted() const { return state_->value.has_value() || state_->canceled; }

    // False, changing nothing, when the result was already completed or cancelled.
    bool TrySetResult(T value) const {
        if (IsCompleted()) return false;
        state_->value.emplace(std::move(value));
        Finish();
        return true;
    }
    bool TrySetCanceled() const {
        if (IsCompleted()) return false;
        state_->canceled = true;
        Finish();
        return true;
    }
    // Cancels even a completed result whose awaiters have not resumed yet: when they do, they get
    // OperationCanceledError instead of the value. For an owner going away between completion and
    // resumption.
    void Abandon() const {
        const bool pending = !IsCompleted();
        state_->canceled = true;
        if (pending) Finish();
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<typename CompletionSource::State> state) : state_(std::move(state)) {}
        bool await_ready() const noexcept { return state_->value.has_value() || state_->canceled; }
        void await_suspend(std::coroutine_handle<> waiter) const {
            state_->waiters.push_back({waiter, QAbstractEventDispatcher::instance()});
        }
        T await_resume() const {
            if (state_->canceled) throw OperationCanceledError();
            return *state_->value;
        }

    private:
        std::shared_ptr<typename CompletionSource::State> state_;
    };

    Awaiter operator co_await() const { return Awaiter(state_); }

    std::size_t WaitingCount() const { return state_->waiters.size(); }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        QPointer<QObject> resumeOn;
    };
    struct State {
        std::optional<T> value;
        bool canceled = false;
        std::vector<Waiter> waiters;
    };

    void Finish() const {
        auto waiters = std::exchange(state_->waiters, {});
        for (const Waiter& waiter : waiters) {
            const auto handle = waiter.handle;
            if (waiter.resumeOn) {
                QMetaObject::invokeMethod(
                    waiter.resumeOn.data(), [handle] { handle.resume(); }, Qt::QueuedConnection);
            } else {
                handle.resume();
            }
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace tavlin
