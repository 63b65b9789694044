// Whether a strategy run has a chart to run on, and what the user is told when not.
#include "desktop/Views/MainWindow/features/chart/ChartReadiness.h"

#include <gtest/gtest.h>

#include "tests/desktop/Views/features/chart/ChartTickers.h"

namespace tavlin::testing {
namespace {

TEST(ChartReadinessTest, ReadyNeedsEnoughCandlesOfTheSelectedKeyOnAnOfferedMarket) {
    const ChartSelection chart = ChartSelection::DefaultChart();
    ChartSelection hourly = chart;
    hourly.Timeframe = TavlinTimeframe::OneHour();
    const std::string key = chart.ChartKey();
    const std::vector<TickerDto> offered = {Ticker(1, "BTCUSD")};
    const std::vector<TickerDto> gone = {Ticker(1, "ETHUSD")};
    const std::string notLoaded = "There's no chart to run on yet \u2014 BTCUSD \u00b7 1d hasn't loaded.";
    const std::string unavailable =
        "BTCUSD (Kraken) isn't available any more. Pick another coin from the ticker picker.";
    struct Case {
        const char* Name;
        ChartSelection Selection;
        std::vector<TickerDto> Tickers;
        ChartReadiness::Drawn Drawn;
        std::size_t Minimum;
        bool Ready;
        std::optional<std::string> Reason;  // ChartNotReadyReason, which asks for two candles
    };
    const Case cases[] = {
        {"nothing drawn", chart, offered, {std::nullopt, std::nullopt}, 2, false, notLoaded},
        {"two drawn", chart, offered, {2, key}, 2, true, std::nullopt},
        {"one drawn", chart, offered, {1, key}, 2, false, notLoaded},
        {"enough for two, not for forty", chart, offered, {39, key}, 40, false, std::nullopt},
        {"forty", chart, offered, {40, key}, 40, true, std::nullopt},
        {"drawn for another timeframe",
         hourly,
         offered,
         {500, key},
         2,
         false,
         "There's no chart to run on yet \u2014 BTCUSD \u00b7 1h hasn't loaded."},
        {"before the ticker list the market is not judged", chart, {}, {2, key}, 2, true, std::nullopt},
        {"a gone market, even with candles drawn", chart, gone, {500, key}, 2, false, unavailable},
        {"a gone market with nothing drawn", chart, gone, {std::nullopt, std::nullopt}, 2, false, unavailable},
        {"no candles set but a key", chart, offered, {std::nullopt, key}, 0, false, notLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChartReadiness::IsChartReady(c.Selection, c.Tickers, c.Drawn, c.Minimum), c.Ready);
        EXPECT_EQ(ChartReadiness::ChartNotReadyReason(c.Selection, c.Tickers, c.Drawn), c.Reason);
    }
}

}  // namespace
}  // namespace tavlin::testing
