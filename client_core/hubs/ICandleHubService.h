#pragma once

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "api_contracts/market/CandleDto.h"
#include "client_core/hubs/ILiveChannel.h"

namespace tavlin {

// Live candles of chart markets. The callback runs on the hub thread; a window posts from there.
class ICandleHubService : public virtual ILiveChannel {
public:
    using CandleCallback = std::function<void(const CandleDto&)>;

    virtual QCoro::Task<> SubscribeAsync(std::string exchange, std::string symbol, std::string market,
                                         CandleCallback callback) = 0;
    virtual QCoro::Task<> UnsubscribeAsync(std::string exchange, std::string symbol, std::string market) = 0;
    virtual QCoro::Task<> DisposeAsync() = 0;
};

}  // namespace tavlin
