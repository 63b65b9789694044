#pragma once

#include <exception>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

#include "client_core/async/FireAndForget.h"
#include "client_core/async/HubPromise.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// Work that a hub client starts without waiting for it. A failure that escapes the work is logged, never
// lost; disposal waits until every piece has finished, so no piece outlives the client it touches.
class HubBackgroundWork {
public:
    HubBackgroundWork(Logger logger, std::string owner) : logger_(std::move(logger)), owner_(std::move(owner)) {}

    void Start(QCoro::Task<> work) {
        ++running_;
        FireAndForget(Track(std::move(work)));
    }

    int Running() const { return running_; }

    QCoro::Task<> WaitIdleAsync() {
        while (running_ > 0) {
            HubSignal idle;
            idle_ = idle;
            co_await idle;
        }
    }

private:
    QCoro::Task<> Track(QCoro::Task<> work) {
        try {
            co_await work;
        } catch (const std::exception& error) {
            logger_.Warning(error, "{Client}: background work failed ({Error})", owner_, error.what());
        } catch (...) {
            logger_.Warning("{Client}: background work failed", owner_);
        }
        if (--running_ == 0 && idle_) {
            idle_->SetValue({});
            idle_.reset();
        }
    }

    Logger logger_;
    std::string owner_;
    int running_ = 0;
    std::optional<HubSignal> idle_;
};

}  // namespace tavlin
