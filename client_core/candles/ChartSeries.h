#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// A market without a timeframe.
struct ChartMarket {
    TavlinExchange Exchange = TavlinExchange::Binance;
    std::string Symbol;
    TavlinMarket Market{};

    // ChartMarket { Exchange = Binance, Symbol = BTCUSDT, Market = Spot }, for logs and test failures.
    std::string ToString() const;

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
    // The members, then MarketKey: ChartSeries { ..., Limit = 500, MarketKey = ChartMarket { ... } }.
    std::string ToString() const;

    bool operator==(const ChartSeries&) const = default;
};

enum class ChartLoadResult { Drawn = 0, DrawnOffline = 1, NotEnoughHistory = 2, Failed = 3, Superseded = 4 };

template <>
struct EnumInfo<ChartLoadResult> {
    static constexpr std::string_view Name = "ChartLoadResult";
    static constexpr std::pair<ChartLoadResult, std::string_view> Members[] = {
        {ChartLoadResult::Drawn, "Drawn"},
        {ChartLoadResult::DrawnOffline, "DrawnOffline"},
        {ChartLoadResult::NotEnoughHistory, "NotEnoughHistory"},
        {ChartLoadResult::Failed, "Failed"},
        {ChartLoadResult::Superseded, "Superseded"},
    };
};

struct ChartLoadOutcome {
    ChartLoadResult Result = ChartLoadResult::Superseded;
    std::int64_t DrawnFromCacheMs = -1;  // -1: no cached set was drawn
    std::int64_t CompleteMs = 0;
    std::int32_t CachedCount = 0;
    std::int32_t CompleteCount = 0;

    // ChartLoadOutcome { Result = Drawn, DrawnFromCacheMs = 12, ... }.
    std::string ToString() const;

    bool operator==(const ChartLoadOutcome&) const = default;
};

}  // namespace tavlin
