#pragma once

#include <QCoro/QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

using LoadedCandles = std::optional<std::vector<CandleDto>>;

// The local copy at once, and the complete set still to come. The complete task is shared, so that it
// runs on whether or not the caller awaits it.
struct CacheFirstCandles {
    std::vector<CandleDto> Cached;
    std::shared_ptr<QCoro::Task<LoadedCandles>> Complete;
};

// The one place where the program asks for the candles of a market: the local library first, the
// server's historical candles otherwise. The loads never raise.
class ICandleLoader {
public:
    virtual ~ICandleLoader() = default;
    virtual QCoro::Task<LoadedCandles> LoadAsync(TavlinExchange exchange, std::string symbol, TavlinTimeframe timeframe,
                                                 TavlinMarket market, std::int32_t limit) = 0;
    virtual QCoro::Task<std::optional<CacheFirstCandles>> LoadCacheFirstAsync(TavlinExchange exchange,
                                                                              std::string symbol,
                                                                              TavlinTimeframe timeframe,
                                                                              TavlinMarket market,
                                                                              std::int32_t limit) = 0;
    virtual QCoro::Task<std::optional<std::vector<TickerDto>>> LoadTickersAsync() = 0;
};

}  // namespace tavlin
