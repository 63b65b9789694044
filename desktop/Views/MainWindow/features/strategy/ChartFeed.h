#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/intrabar/IntrabarCandles.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// What the strategy workspace reads of the chart: the market it shows, the candles drawn for it, whether
// a run may use them, and the finer-candle cache of the drawn span. The chart's loading writes it; the
// backtest run and the results views only read it (and fill the finer-candle cache). UI thread only.
class ChartFeed {
public:
    struct Market {
        TavlinExchange Exchange = TavlinExchange::Kraken;
        std::string Symbol = "BTCUSD";
        TavlinMarket Market = TavlinMarket::Spot;
        TavlinTimeframe Timeframe = TavlinTimeframe::OneDay();
        std::int32_t TickerId = -1;  // -1 while no ticker is loaded
    };

    const Market& CurrentMarket() const { return market_; }
    void SetMarket(Market market) { market_ = std::move(market); }

    // The candles drawn for the current market, oldest first.
    const std::vector<CandleDto>& Candles() const { return candles_; }
    void SetCandles(std::vector<CandleDto>&& candles) {
        candles_ = std::move(candles);
        revision_.reset();
    }
    // Copied into the kept list, whose storage a set of the same size (a live candle) reuses.
    void SetCandles(const std::vector<CandleDto>& candles) {
        candles_ = candles;
        revision_.reset();
    }
    // The chart's candle list at a revision of the chart's candles: when the kept list is that list at
    // the revision before, only the candles from changedFrom on (the first that may differ) are copied.
    void SetChartCandles(const std::vector<CandleDto>& candles, std::uint64_t revision, std::size_t changedFrom);

    // False while the chart's market is known to be offered no more.
    void SetMarketAvailable(bool available) { available_ = available; }
    // At least `minimum` candles drawn for the current market, on a market still offered.
    bool IsChartReady(std::size_t minimum) const { return available_ && candles_.size() >= minimum; }

    // Exchange, symbol, market, first and last candle time joined by "|"; none with fewer than two candles.
    std::optional<std::string> IntrabarKey() const;
    // The cached finer candles when the cache was filled for the current key, else none.
    const IntrabarCandles* CachedIntrabar() const;
    // Whether the cache holds an answer (with or without candles) for the key.
    bool IntrabarFilledFor(const std::string& key) const { return intrabarFilled_ && intrabarKey_ == key; }
    // Whether the cache holds an answer without candles.
    bool IntrabarFilledEmpty() const { return intrabarFilled_ && !intrabar_; }
    void FillIntrabar(std::string key, std::optional<IntrabarCandles> candles);
    void ClearIntrabar();

private:
    Market market_;
    std::vector<CandleDto> candles_;
    // The chart's revision the kept list is a copy of, if it is one.
    std::optional<std::uint64_t> revision_;
    bool available_ = true;
    bool intrabarFilled_ = false;
    std::string intrabarKey_;
    std::optional<IntrabarCandles> intrabar_;
};

}  // namespace tavlin
