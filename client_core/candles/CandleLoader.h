/*
 * Declares the loader that puts the local candle library in front of the server API. Its methods
 * are coroutines that may use the members after a wait, so the loader, the library and the API
 * service must outlive the tasks still running.
 */
#pragma once

#include "client_core/api/ITavlinApiService.h"
#include "client_core/candles/CoinCandleLibrary.h"
#include "client_core/candles/ICandleLoader.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

class CandleLoader final : public ICandleLoader {
public:
    CandleLoader(CoinCandleLibrary& library, ITavlinApiService& api, Logger logger)
        : library_(library), api_(api), logger_(std::move(logger)) {}

    // The symbol is taken by value because a coroutine parameter must survive the waits; a
    // reference could dangle once the caller goes on.
    QCoro::Task<LoadedCandles> LoadAsync(TavlinExchange exchange, std::string symbol, TavlinTimeframe timeframe,
                                         TavlinMarket market, std::int32_t limit) override;
    QCoro::Task<std::optional<CacheFirstCandles>> LoadCacheFirstAsync(TavlinExchange exchange, std::string symbol,
                                                                      TavlinTimeframe timeframe, TavlinMarket market,
                                                                      std::int32_t limit) override;
    QCoro::Task<std::optional<std::vector<TickerDto>>> LoadTickersAsync() override;

    // The library's top-up; false, logged, when it fails.
    QCoro::Task<bool> TryTopUpAsync(TavlinExchange exchange, std::string symbol, TavlinMarket market);

private:
    // These two become the Complete task of a cache-first load: this one without a local copy, the
    // next one with it.
    QCoro::Task<LoadedCandles> ServerTaskAsync(TavlinExchange exchange, std::string symbol, TavlinTimeframe timeframe,
                                               TavlinMarket market, std::int32_t limit);
    QCoro::Task<LoadedCandles> TopUpTaskAsync(TavlinExchange exchange, std::string symbol, TavlinTimeframe timeframe,
                                              TavlinMarket market, std::int32_t limit);

    CoinCandleLibrary& library_;
    ITavlinApiService& api_;
    Logger logger_;
};

}  // namespace tavlin
