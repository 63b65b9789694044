#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

#include <qcoro/qcorotask.h>

#include "client_core/async/AsyncSignal.h"
#include "client_core/async/WakeRelay.h"

namespace tavlin {

// A check that runs again and again on its owner's thread. Each pass names the pause before the next,
// which a wake ends early (wakes during a pass collapse into one more pass); a pass that throws is
// reported and followed by a pause that only the stop ends early. The loop ends at Stop or once its
// owner is gone, at its next resumption. Wakes may come from any thread through the relay, which
// drops them after Stop.
class PollLoop {
public:
    struct Steps {
        // One pass; it gives the pause before the next one.
        std::function<QCoro::Task<std::chrono::milliseconds>(std::stop_token)> Pass;
        // A pass that threw while the loop ran on; called only while the owner lives.
        std::function<void(const std::exception&)> Failed;
        std::chrono::milliseconds AfterFailure{0};
    };

    PollLoop() : relay_(std::make_shared<WakeRelay>(&wake_)) {}
    PollLoop(const PollLoop&) = delete;
    PollLoop& operator=(const PollLoop&) = delete;

    // Runs the passes on the calling thread, the first at once. The steps are called only while owner
    // lives; the loop holds itself alive until it has ended.
    static void Start(const std::shared_ptr<PollLoop>& loop, QPointer<QObject> owner, Steps steps);

    // Ends the current pause at once (from the owner's thread; other threads go through Relay).
    void Wake() { relay_->Set(); }
    // For handlers on other threads that may run after the owner is gone.
    const std::shared_ptr<WakeRelay>& Relay() const { return relay_; }
    // Drops every later wake and ends the loop at its next resumption.
    void Stop();
    bool IsStopped() const { return stop_.stop_requested(); }

private:
    static QCoro::Task<> RunAsync(std::shared_ptr<PollLoop> loop, QPointer<QObject> owner, Steps steps);

    AsyncSignal wake_{1};
    AsyncSignal delay_{1};  // never set: a pause that only the stop ends early
    std::stop_source stop_;
    std::shared_ptr<WakeRelay> relay_;
};

}  // namespace tavlin
