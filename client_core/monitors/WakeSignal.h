#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <mutex>
#include <stop_token>
#include <vector>

class QTimer;

namespace tavlin {

class WakeSignal;

// One suspended WakeSignal::WaitAsync: resumed by the next poke or by its timer, whichever comes first.
class WakePokeAwaiter {
public:
    WakePokeAwaiter(WakeSignal* signal, std::chrono::milliseconds timeout) : signal_(signal), timeout_(timeout) {}
    ~WakePokeAwaiter();
    WakePokeAwaiter(const WakePokeAwaiter&) = delete;
    WakePokeAwaiter& operator=(const WakePokeAwaiter&) = delete;

    // What co_await takes: a copyable view of the awaiter (GCC copies awaitables it is given as lvalues).
    class Awaitable {
    public:
        explicit Awaitable(WakePokeAwaiter* awaiter) : awaiter_(awaiter) {}
        bool await_ready() const noexcept { return awaiter_->signal_ == nullptr; }
        void await_suspend(std::coroutine_handle<> handle) { awaiter_->Suspend(handle); }
        void await_resume() noexcept {}

    private:
        WakePokeAwaiter* awaiter_;
    };
    Awaitable Wait() { return Awaitable(this); }

private:
    friend class WakeSignal;
    void Suspend(std::coroutine_handle<> handle);
    void Resume();

    WakeSignal* signal_;
    std::chrono::milliseconds timeout_;
    std::coroutine_handle<> handle_;
    QTimer* timer_ = nullptr;
};

// A counting semaphore that a coroutine awaits on the thread the signal belongs to, released from
// any thread. A release at the maximum count is dropped, so with a maximum of 1 repeated wakes
// collapse into one. Waiters must not outlive the signal: loops keep it in state they share.
class WakeSignal : public QObject {
    Q_OBJECT

public:
    explicit WakeSignal(int maxCount, QObject* parent = nullptr);
    ~WakeSignal() override;

    // Adds one to the count; false (and nothing changes) when the count is already at its maximum
    // or the signal was closed. Safe from any thread.
    bool Release();

    // Stops every later release; waiters still end by their time limit or token.
    void Close();

    // Takes one count: true at once when one is there, else when a release comes within the time
    // limit; false when the time runs out. OperationCanceledError when the token is (or gets) stopped.
    QCoro::Task<bool> WaitAsync(std::chrono::milliseconds timeout, std::stop_token cancel);

    int Count() const;

private:
    friend class WakePokeAwaiter;

    bool TryTake();
    void Poke();
    // On the signal's own thread: resumes every waiter. Touches nothing of the signal after the
    // first resume, since a waiter may end the signal's life.
    void WakeWaiters();

    std::vector<WakePokeAwaiter*> waiters_;  // only touched on the signal's own thread
    mutable std::mutex mutex_;
    int count_ = 0;
    int maxCount_;
    bool closed_ = false;
};

// How other threads reach a signal that may go away at any moment (a hub handler that runs just
// after its run ended): releases go through the relay, and the owner detaches it before the signal
// is destroyed.
class WakeRelay {
public:
    explicit WakeRelay(WakeSignal* signal) : signal_(signal) {}

    bool Release() {
        std::lock_guard lock(mutex_);
        return signal_ != nullptr && signal_->Release();
    }
    void Detach() {
        std::lock_guard lock(mutex_);
        signal_ = nullptr;
    }

private:
    std::mutex mutex_;
    WakeSignal* signal_;
};

}  // namespace tavlin
