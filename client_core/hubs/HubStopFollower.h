#pragma once

#include <QObject>
#include <memory>
#include <stop_token>

#include "client_core/async/Cancellation.h"
#include "client_core/hubs/protocol/HubStopSource.h"

namespace tavlin {

// A hub stop token that follows a caller's std::stop_token, stopping on the hub thread (the context's)
// whichever thread the caller cancels from.
class HubStopFollower {
public:
    HubStopFollower(const std::stop_token& token, QObject* context) : source_(std::make_shared<HubStopSource>()) {
        if (token.stop_requested()) {
            source_->Stop();
        } else if (token.stop_possible()) {
            hook_ = OnCancellation(token, context, [source = source_] { source->Stop(); });
        }
    }

    HubStopToken Token() const { return source_->Token(); }

private:
    std::shared_ptr<HubStopSource> source_;
    std::unique_ptr<CancellationCallback> hook_;
};

}  // namespace tavlin
