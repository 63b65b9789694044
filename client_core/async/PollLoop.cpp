/*
 * Runs the caller's pass in a coroutine loop, pausing after each for as long as the pass asked,
 * until a stop is requested or the owner is gone.
 */
#include "client_core/async/PollLoop.h"

#include <utility>

#include "client_core/async/OperationCanceledError.h"

namespace tavlin {

void PollLoop::Start(const std::shared_ptr<PollLoop>& loop, QPointer<QObject> owner, Steps steps) {
    RunAsync(loop, std::move(owner), std::move(steps));
}

void PollLoop::Stop() {
    // Detached first, so no later wake reaches the signal while the stop is carried out.
    relay_->Detach();
    stop_.request_stop();
}

QCoro::Task<> PollLoop::RunAsync(std::shared_ptr<PollLoop> loop, QPointer<QObject> owner, Steps steps) {
    const std::stop_token token = loop->stop_.get_token();
    while (!token.stop_requested() && owner) {
        bool failed = false;
        try {
            auto pass = steps.Pass(token);
            const std::chrono::milliseconds pause = co_await pass;
            // The stop or the owner's end may have come while the pass was suspended.
            if (token.stop_requested() || !owner) {
                break;
            }
            auto wait = loop->wake_.WaitAsync(pause, token);
            co_await wait;
        } catch (const std::exception& error) {
            // After a stop, an exception of whatever type ends the loop without being reported.
            if (token.stop_requested()) {
                break;
            }
            if (owner) steps.Failed(error);
            // C++ forbids co_await inside a handler, so the pause after a failure is taken below
            // it.
            failed = true;
        }
        if (failed && owner) {
            try {
                auto pause = loop->delay_.WaitAsync(steps.AfterFailure, token);
                co_await pause;
            } catch (const OperationCanceledError&) {
                break;
            }
        }
    }
}

}  // namespace tavlin
