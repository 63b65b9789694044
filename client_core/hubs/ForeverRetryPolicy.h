#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "client_core/hubs/protocol/HubRetryPolicy.h"

namespace tavlin {

// Reconnect delays indexed by the retries already made: 0, 2, 5, 10 s, then 30 s from the fourth on.
// It never gives up, so a dropped hub keeps trying for as long as the program runs.
class ForeverRetryPolicy : public IHubRetryPolicy {
public:
    ForeverRetryPolicy();
    // Another table (tests); its last entry repeats. An empty table means no delay at all.
    explicit ForeverRetryPolicy(std::vector<std::chrono::milliseconds> table);

    std::optional<std::chrono::milliseconds> NextRetryDelay(const HubRetryContext& context) const override {
        return DelayFor(context.PreviousRetryCount);
    }
    std::chrono::milliseconds DelayFor(int count) const;

private:
    std::vector<std::chrono::milliseconds> table_;
};

}  // namespace tavlin
