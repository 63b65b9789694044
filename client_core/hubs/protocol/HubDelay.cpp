/*
 * Races a single-shot timer against a stop token. Both settle the same promise, and the coroutine
 * frame keeps the timer and hook alive until it resumes.
 */
#include "client_core/hubs/protocol/HubDelay.h"

#include <QTimer>

#include "client_core/async/HubPromise.h"

namespace tavlin {

QCoro::Task<bool> HubDelay(std::chrono::milliseconds delay, HubStopToken token) {
    if (token.IsStopped()) co_return false;
    HubPromise<bool> done;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [done] { done.SetValue(true); });
    HubStopHook hook(token, [done] { done.SetValue(false); });
    timer.start(delay);
    co_return co_await done;
}

}  // namespace tavlin
