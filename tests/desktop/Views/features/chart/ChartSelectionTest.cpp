// The chart key: which market and timeframe drawn candles belong to.
#include "desktop/Views/MainWindow/features/chart/ChartSelection.h"

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

// Fixes the chart key's text as exchange, symbol, timeframe and market joined by bars, then checks
// that the key changes with the timeframe and the market. The last test covers the default chart
// and the series made from it.
TEST(ChartSelectionTest, TheKeyNamesExchangeAndMarketByMemberWithTheTimeframeBetween) {
    struct Case {
        ChartSelection Selection;
        const char* Key;
    };
    // The initialisers follow the struct's member order, market before timeframe, while the key
    // turns the two round: Futures with four hours ends in 4h|Futures.
    const Case cases[] = {
        {ChartSelection::DefaultChart(), "Kraken|BTCUSD|1d|Spot"},
        {{TavlinExchange::Binance, "ETHUSDT", TavlinMarket::Futures, TavlinTimeframe::FourHours()},
         "Binance|ETHUSDT|4h|Futures"},
        {{TavlinExchange::CoinGecko, "SOLUSD", TavlinMarket::Margin, TavlinTimeframe::OneMonth()},
         "CoinGecko|SOLUSD|1M|Margin"},
        {{TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot, TavlinTimeframe::OneMinute()}, "Kraken|BTCUSD|1m|Spot"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Selection.ChartKey(), c.Key);
    }
}

TEST(ChartSelectionTest, KeysTellTimeframesAndMarketsOfOneSymbolApart) {
    const ChartSelection day = ChartSelection::DefaultChart();
    ChartSelection minute = day;
    minute.Timeframe = TavlinTimeframe::OneMinute();
    ChartSelection month = day;
    month.Timeframe = TavlinTimeframe::OneMonth();
    ChartSelection futures = day;
    futures.Market = TavlinMarket::Futures;
    // The two timeframes are written 1m and 1M, so letter case alone separates these keys.
    // Lower-casing them, or comparing without case, would take minute candles for monthly ones.
    EXPECT_NE(minute.ChartKey(), month.ChartKey());
    EXPECT_NE(day.ChartKey(), futures.ChartKey());
    EXPECT_EQ(day.ChartKey(), ChartSelection::DefaultChart().ChartKey());
}

TEST(ChartSelectionTest, TheDefaultChartIsKrakenBitcoinSpotDaily) {
    const ChartSelection chart = ChartSelection::DefaultChart();
    EXPECT_EQ(chart.Exchange, TavlinExchange::Kraken);
    EXPECT_EQ(chart.Symbol, "BTCUSD");
    EXPECT_EQ(chart.Market, TavlinMarket::Spot);
    EXPECT_EQ(chart.Timeframe.Value(), "1d");
    // The series keeps the selection's market and timeframe and takes its limit from the argument,
    // as given.
    const ChartSeries series = chart.Series(720);
    EXPECT_EQ(series.MarketKey(), chart.MarketKey());
    EXPECT_EQ(series.Timeframe, chart.Timeframe);
    EXPECT_EQ(series.Limit, 720);
}

}  // namespace
}  // namespace tavlin::testing
