#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <mutex>
#include <stop_token>

namespace tavlin {

// A counting semaphore that a coroutine awaits on the thread the signal belongs to, released from
// any thread. A release at the maximum count is dropped, so with a maximum of 1 repeated wakes
// collapse into one. Waiters must not outlive the signal: loops keep it in state they share.
class WakeSignal : public QObject {
    Q_OBJECT

public:
    explicit WakeSignal(int maxCount, QObject* parent = nullptr);

    // Adds one to the count; false (and nothing changes) when the count is already at its maximum
    // or the signal was closed. Safe from any thread.
    bool Release();

    // Stops every later release; waiters still end by their time limit or token.
    void Close();

    // Takes one count: true at once when one is there, else when a release comes within the time
    // limit; false when the time runs out. OperationCanceledError when the token is (or gets) stopped.
    QCoro::Task<bool> WaitAsync(std::chrono::milliseconds timeout, std::stop_token cancel);

    int Count() const;

signals:
    // Emitted on the signal's own thread after a release or a stop request reached it.
    void Poked();

private:
    bool TryTake();
    void Poke();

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
