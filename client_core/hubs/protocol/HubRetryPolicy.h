#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tavlin {

// What a reconnect policy is told before each attempt.
struct HubRetryContext {
    int PreviousRetryCount = 0;                // attempts already made since the drop
    std::chrono::milliseconds ElapsedTime{0};  // since the connection dropped
    std::string RetryReason;                   // what broke the connection or the last attempt
};

// Decides when the automatic reconnect tries again; nothing ends the reconnect and closes the connection.
class IHubRetryPolicy {
public:
    virtual ~IHubRetryPolicy() = default;
    virtual std::optional<std::chrono::milliseconds> NextRetryDelay(const HubRetryContext& context) const = 0;
};

}  // namespace tavlin
