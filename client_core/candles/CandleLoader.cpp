/*
 * Serves candle requests from the local library when it can build the series and from the server
 * API otherwise. A plain load returns the local candles at once and leaves a top-up running, while
 * the cache-first load pairs them with a second task that tops up and builds again. Failures of
 * the API or of the library's first build end as an empty answer, so callers check for a value
 * before using it.
 */
#include "client_core/candles/CandleLoader.h"

namespace tavlin {

// False is either the library's own answer or a caught exception; only the log entry tells them
// apart.
QCoro::Task<bool> CandleLoader::TryTopUpAsync(TavlinExchange exchange, std::string symbol, TavlinMarket market) {
    try {
        auto topping = library_.TopUpAsync(exchange, symbol, market);
        co_return co_await topping;
    } catch (const std::exception& error) {
        logger_.Information("Topping up {Symbol} failed ({Error}) — using the copy as it is", symbol, error.what());
        co_return false;
    }
}

QCoro::Task<LoadedCandles> CandleLoader::LoadAsync(TavlinExchange exchange, std::string symbol,
                                                   TavlinTimeframe timeframe, TavlinMarket market, std::int32_t limit) {
    try {
        auto building = library_.TryBuildAsync(exchange, symbol, market, timeframe, limit, std::nullopt, std::nullopt);
        LoadedCandles built = co_await building;
        if (built) {
            // The answer below was built before this top-up, so new candles show up in a later
            // load, not in this one.
            auto topping = TryTopUpAsync(exchange, symbol, market);
            (void)topping;  // runs on in the background; it never raises
            co_return built;
        }
        auto asking = api_.GetHistoricalCandlesAsync(exchange, symbol, timeframe, market, limit);
        co_return co_await asking;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<LoadedCandles> CandleLoader::ServerTaskAsync(TavlinExchange exchange, std::string symbol,
                                                         TavlinTimeframe timeframe, TavlinMarket market,
                                                         std::int32_t limit) {
    try {
        auto asking = api_.GetHistoricalCandlesAsync(exchange, symbol, timeframe, market, limit);
        co_return co_await asking;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<LoadedCandles> CandleLoader::TopUpTaskAsync(TavlinExchange exchange, std::string symbol,
                                                        TavlinTimeframe timeframe, TavlinMarket market,
                                                        std::int32_t limit) {
    auto topping = TryTopUpAsync(exchange, symbol, market);
    // Without a successful top-up the rebuild is skipped, and the empty answer leaves the caller
    // with the cached candles it already has.
    if (!co_await topping) {
        co_return std::nullopt;
    }
    auto rebuilding = library_.TryBuildAsync(exchange, symbol, market, timeframe, limit, std::nullopt, std::nullopt);
    co_return co_await rebuilding;
}

QCoro::Task<std::optional<CacheFirstCandles>> CandleLoader::LoadCacheFirstAsync(
    TavlinExchange exchange, std::string symbol, TavlinTimeframe timeframe, TavlinMarket market, std::int32_t limit) {
    try {
        auto building = library_.TryBuildAsync(exchange, symbol, market, timeframe, limit, std::nullopt, std::nullopt);
        LoadedCandles built = co_await building;
        CacheFirstCandles answer;
        if (built) {
            answer.Cached = std::move(*built);
            // A QCoro task starts when it is called, so the top-up is already under way when the
            // caller receives the cached candles; awaiting Complete only collects its result.
            answer.Complete = std::make_shared<QCoro::Task<LoadedCandles>>(
                TopUpTaskAsync(exchange, symbol, timeframe, market, limit));
        } else {
            // With no local copy Cached keeps its default and the candles come through Complete
            // alone.
            answer.Complete = std::make_shared<QCoro::Task<LoadedCandles>>(
                ServerTaskAsync(exchange, symbol, timeframe, market, limit));
        }
        co_return answer;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<std::vector<TickerDto>>> CandleLoader::LoadTickersAsync() {
    try {
        auto asking = api_.GetTickersAsync();
        co_return co_await asking;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace tavlin
