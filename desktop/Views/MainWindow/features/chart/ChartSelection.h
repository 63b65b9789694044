#pragma once

#include <string>

#include "client_core/candles/ChartSeries.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// The market and timeframe the chart shows, as the pickers, the watchlist and the last-chart restore set it.
struct ChartSelection {
    TavlinExchange Exchange = TavlinExchange::Kraken;
    std::string Symbol = "BTCUSD";
    TavlinMarket Market = TavlinMarket::Spot;
    TavlinTimeframe Timeframe = TavlinTimeframe::OneDay();

    // What the window opens on before an account's last chart is known: Kraken BTCUSD spot at 1d.
    static ChartSelection DefaultChart() { return {}; }

    ChartMarket MarketKey() const { return ChartMarket{Exchange, Symbol, Market}; }
    // The series a chart load asks for, keeping `limit` candles.
    ChartSeries Series(std::int32_t limit) const;

    // Which market the drawn candles belong to, timeframe included: the exchange's member name, the
    // symbol, the timeframe code and the market's member name joined by "|" (Kraken|BTCUSD|1d|Spot).
    // Member names, never numbers, so a stored or compared key survives a reordering of the enums.
    std::string ChartKey() const;

    bool operator==(const ChartSelection&) const = default;
};

}  // namespace tavlin
