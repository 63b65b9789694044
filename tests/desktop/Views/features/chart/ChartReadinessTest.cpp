// Whether a strategy run has a chart to run on, and what the user is told when not.
#include "desktop/Views/MainWindow/features/chart/ChartReadiness.h"

#include <gtest/gtest.h>

#include "tests/desktop/Views/features/chart/ChartTickers.h"

namespace tavlin::testing {
namespace {

// Puts two questions to one table: whether the drawn candles are enough for a run, and which text
// explains a refusal. Both look at the selection, the ticker list and what was drawn, but only the
// first takes a minimum, so their answers can differ. When the market is gone, the text says so
// whether or not candles are drawn.
TEST(ChartReadinessTest, ReadyNeedsEnoughCandlesOfTheSelectedKeyOnAnOfferedMarket) {
    const ChartSelection chart = ChartSelection::DefaultChart();
    ChartSelection hourly = chart;
    hourly.Timeframe = TavlinTimeframe::OneHour();
    const std::string key = chart.ChartKey();
    const std::vector<TickerDto> offered = {Ticker(1, "BTCUSD")};
    const std::vector<TickerDto> gone = {Ticker(1, "ETHUSD")};
    const char* notLoaded = "There's no chart to run on yet \u2014 BTCUSD \u00b7 1d hasn't loaded.";
    const char* unavailable = "BTCUSD (Kraken) isn't available any more. Pick another coin from the ticker picker.";
    // Plain members only: GCC 12's optimiser misreads a table of optional strings as uninitialised.
    struct Case {
        const char* Name;
        const ChartSelection* Selection;
        const std::vector<TickerDto>* Tickers;
        int Drawn;             // -1: nothing drawn yet
        const char* DrawnKey;  // nullptr: none
        std::size_t Minimum;
        bool Ready;
        const char* Reason;  // ChartNotReadyReason, which asks for two candles; nullptr: none
    };
    // An empty list is not the same as a list that lacks the market: with this one two drawn
    // candles are ready, with the gone list even 500 are not.
    const std::vector<TickerDto> none;
    // Declared before the table because its row keeps only the c_str() pointer: this string, like
    // the key, must outlive the loop and stay unchanged.
    const std::string hourlyReason = "There's no chart to run on yet \u2014 BTCUSD \u00b7 1h hasn't loaded.";
    // With 39 candles and a minimum of 40 the chart isn't ready, yet no reason is given, since 39
    // satisfies the reason's own two. The hourly row fails despite its 500 candles because they
    // carry the daily key.
    const Case cases[] = {
        {"nothing drawn", &chart, &offered, -1, nullptr, 2, false, notLoaded},
        {"two drawn", &chart, &offered, 2, key.c_str(), 2, true, nullptr},
        {"one drawn", &chart, &offered, 1, key.c_str(), 2, false, notLoaded},
        {"enough for two, not for forty", &chart, &offered, 39, key.c_str(), 40, false, nullptr},
        {"forty", &chart, &offered, 40, key.c_str(), 40, true, nullptr},
        {"drawn for another timeframe", &hourly, &offered, 500, key.c_str(), 2, false, hourlyReason.c_str()},
        {"before the ticker list the market is not judged", &chart, &none, 2, key.c_str(), 2, true, nullptr},
        {"a gone market, even with candles drawn", &chart, &gone, 500, key.c_str(), 2, false, unavailable},
        {"a gone market with nothing drawn", &chart, &gone, -1, nullptr, 2, false, unavailable},
        {"no candles set but a key", &chart, &offered, -1, key.c_str(), 0, false, notLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ChartReadiness::Drawn drawn;
        // -1 must leave the count unset; cast to size_t it would become the largest value and pass
        // as plenty of candles. Unset isn't zero either: the last row asks for a minimum of 0 and
        // is still not ready.
        if (c.Drawn >= 0) drawn.CandleCount = static_cast<std::size_t>(c.Drawn);
        if (c.DrawnKey != nullptr) drawn.ChartKey = c.DrawnKey;
        EXPECT_EQ(ChartReadiness::IsChartReady(*c.Selection, *c.Tickers, drawn, c.Minimum), c.Ready);
        const std::optional<std::string> reason = ChartReadiness::ChartNotReadyReason(*c.Selection, *c.Tickers, drawn);
        EXPECT_EQ(reason.value_or("<none>"), c.Reason != nullptr ? c.Reason : "<none>");
    }
}

}  // namespace
}  // namespace tavlin::testing
