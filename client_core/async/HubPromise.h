#pragma once

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace tavlin {

// A one-shot result that callback code fulfils and one coroutine awaits. The waiter is resumed through
// its own thread's event loop, never from inside the callback that fulfilled it, so a resumed coroutine
// can tear down the socket whose signal got it there. Single-threaded: fulfil and await on one thread.
template <class T>
class HubPromise {
public:
    HubPromise() : state_(std::make_shared<State>()) {}

    bool IsDone() const { return state_->done; }

    void SetValue(T value) const {
        if (state_->done) return;
        state_->value.emplace(std::move(value));
        Finish();
    }
    void SetError(std::exception_ptr error) const {
        if (state_->done) return;
        state_->error = std::move(error);
        Finish();
    }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        state_->waiter = waiter;
        state_->resumeOn = QAbstractEventDispatcher::instance();
    }
    T await_resume() const {
        if (state_->error) std::rethrow_exception(state_->error);
        return std::move(*state_->value);
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        QPointer<QObject> resumeOn;
    };

    void Finish() const {
        state_->done = true;
        if (!state_->waiter) return;
        auto waiter = std::exchange(state_->waiter, {});
        if (state_->resumeOn) {
            QMetaObject::invokeMethod(
                state_->resumeOn.data(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        } else {
            waiter.resume();
        }
    }

    std::shared_ptr<State> state_;
};

using HubSignal = HubPromise<std::monostate>;

}  // namespace tavlin
