#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "client_core/hubs/protocol/HubConnectionOptions.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The hub clients' schedules, every one injectable so that tests run them in milliseconds.
struct HubTimings {
    std::chrono::milliseconds ConnectTimeout{30'000};
    std::chrono::milliseconds PingSilence{90'000};    // a connected hub this quiet is sent "Ping"
    std::chrono::milliseconds PingTimeout{10'000};    // ... and rebuilt when it doesn't answer in time
    std::chrono::milliseconds RebuildAfter{120'000};  // a hub reconnecting this long is rebuilt
    std::chrono::milliseconds SubscribeRetryFirst{5'000};
    std::chrono::milliseconds SubscribeRetryMax{60'000};
    // Reconnect and connect-retry delays by the number of tries made; the last entry repeats for ever.
    std::vector<std::chrono::milliseconds> RetryDelays{
        std::chrono::milliseconds(0), std::chrono::milliseconds(2'000), std::chrono::milliseconds(5'000),
        std::chrono::milliseconds(10'000), std::chrono::milliseconds(30'000)};
    HubConnectionOptions Protocol;
    std::function<DateTime()> Now = [] { return DateTime::UtcNow(); };
};

}  // namespace tavlin
