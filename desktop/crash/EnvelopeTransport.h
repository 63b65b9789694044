#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace tavlin {

struct EnvelopeRequest {
    std::string Url;
    std::string AuthHeader;
    std::string Body;
};

enum class SendOutcome {
    // The service took the envelope.
    Sent,
    // The service refused it for good (a bad request); sending it again would fail again.
    Rejected,
    // Not delivered this time (offline, time-out, server error, rate limit): keep it for later.
    Failed,
};

// How envelopes reach the service. Send blocks the sending thread for at most the time-out and
// returns early with Failed once `cancel` is set.
class IEnvelopeTransport {
public:
    virtual ~IEnvelopeTransport() = default;
    virtual SendOutcome Send(const EnvelopeRequest& request, std::chrono::milliseconds timeout,
                             const std::atomic<bool>& cancel) = 0;
};

}  // namespace tavlin
