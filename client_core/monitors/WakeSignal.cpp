#include "client_core/monitors/WakeSignal.h"

#include <QCoro/QCoroSignal>
#include <QMetaObject>

#include "client_core/http/HttpErrors.h"

namespace tavlin {

WakeSignal::WakeSignal(int maxCount, QObject* parent) : QObject(parent), maxCount_(maxCount) {}

bool WakeSignal::Release() {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || count_ >= maxCount_) {
            return false;
        }
        ++count_;
    }
    Poke();
    return true;
}

void WakeSignal::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

int WakeSignal::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool WakeSignal::TryTake() {
    std::lock_guard lock(mutex_);
    if (count_ == 0) {
        return false;
    }
    --count_;
    return true;
}

void WakeSignal::Poke() {
    // Queued, so that a release from a hub or network thread resumes the waiter on its own thread.
    QMetaObject::invokeMethod(
        this, [this] { emit Poked(); }, Qt::QueuedConnection);
}

QCoro::Task<bool> WakeSignal::WaitAsync(std::chrono::milliseconds timeout, std::stop_token cancel) {
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    if (TryTake()) {
        co_return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::stop_callback onStop(cancel, [this] { Poke(); });
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            co_return false;
        }
        auto poked = qCoro(this, &WakeSignal::Poked, left);
        co_await poked;
        if (cancel.stop_requested()) {
            throw OperationCanceledError();
        }
        if (TryTake()) {
            co_return true;
        }
    }
}

}  // namespace tavlin
