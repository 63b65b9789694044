#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "api_contracts/market/TickerKey.h"
#include "api_contracts/market/TickerTickDto.h"
#include "client_core/hubs/HubEvent.h"
#include "client_core/hubs/ILiveChannel.h"

namespace tavlin {

// Ticks of a watched set of tickers that the window replaces as a whole.
class ITickerStreamService : public virtual ILiveChannel {
public:
    // Raised for every tick, on the hub thread.
    HubEvent<TickerTickDto> TickReceived;

    virtual QCoro::Task<> SetSubscriptionsAsync(std::vector<TickerKey> keys) = 0;
    // The last tick of every ticker id seen so far (a copy).
    virtual std::unordered_map<std::string, TickerTickDto> LatestTicks() const = 0;
    virtual std::optional<TickerTickDto> LatestTick(const std::string& tickerId) const = 0;
    virtual QCoro::Task<> DisposeAsync() = 0;
};

}  // namespace tavlin
