#pragma once

#include <cstdint>
#include <string>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// A market without a timeframe.
struct ChartMarket {
    TavlinExchange Exchange = TavlinExchange::Binance;
    std::string Symbol;
    TavlinMarket Market{};

    bool operator==(const ChartMarket&) const = default;
    auto operator<=>(const ChartMarket&) const = default;
};

// What the chart shows: a market, a timeframe and how many candles to keep.
struct ChartSeries {
    TavlinExchange Exchange = TavlinExchange::Binance;
    std::string Symbol;
    TavlinMarket Market{};
    TavlinTimeframe Timeframe = TavlinTimeframe::OneMinute();
    std::int32_t Limit = 0;

    ChartMarket MarketKey() const { return ChartMarket{Exchange, Symbol, Market}; }
    bool operator==(const ChartSeries&) const = default;
};

enum class ChartLoadResult { Drawn = 0, DrawnOffline = 1, NotEnoughHistory = 2, Failed = 3, Superseded = 4 };

struct ChartLoadOutcome {
    ChartLoadResult Result = ChartLoadResult::Superseded;
    std::int64_t DrawnFromCacheMs = -1;  // -1: no cached set was drawn
    std::int64_t CompleteMs = 0;
    std::int32_t CachedCount = 0;
    std::int32_t CompleteCount = 0;

    bool operator==(const ChartLoadOutcome&) const = default;
};

}  // namespace tavlin
