// Live candles in the started window: the Tide pane, the price overlays and the strategy feed, fed after
// each change only from the first changed candle on, must hold exactly what a fresh computation over the
// whole list gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>

#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/ChartSlots.h"
#include "desktop/Views/MainWindow/features/indicators/IndicatorComputation.h"
#include "desktop/Views/MainWindow/features/indicators/LowerPanes.h"
#include "desktop/Views/MainWindow/features/indicators/PriceOverlays.h"
#include "desktop/panes/TavlinTidePane.h"
#include "devserver/hubs/HubServer.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {
namespace {

using Values = IndicatorComputation::Values;

// Same slots, values bit for bit.
bool SameBits(const Values& a, const Values& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value()) return false;
        if (a[i] && std::bit_cast<std::uint64_t>(*a[i]) != std::bit_cast<std::uint64_t>(*b[i])) return false;
    }
    return true;
}

// A live candle of the chart's market for the bar `back` bars from the last (-1: the bar after it): a
// minute of it, or a candle of the chart's own timeframe (finished or not). Bars ahead of the clock take
// candles of the chart's timeframe, as a minute that far ahead is dropped.
CandleDto Live(const std::vector<CandleDto>& candles, const TavlinTimeframe& timeframe, int back, double factor,
               bool minute, bool finished) {
    const CandleDto& last = candles.back();
    const DateTime open = back < 0 ? timeframe.AddSteps(last.OpenTime(), -back)
                                   : candles[candles.size() - 1 - static_cast<std::size_t>(back)].OpenTime();
    const double close = last.Close() * factor;
    if (minute) {
        return CandleDto(open, TavlinTimeframe::OneMinute(), last.Open(), std::max(close, last.High()),
                         std::min(close, last.Low()), close, 1, false);
    }
    return CandleDto(open, timeframe, last.Open(), std::max(close, last.Open()) * 1.001,
                     std::min(close, last.Open()) * 0.999, close, 7, finished);
}

TEST(IndicatorsLiveTest, PanesAndOverlaysFedFromTheChangedCandlesMatchAFreshComputationTable) {
    ChartWindow chart;
    MainWindow& window = chart.Window();
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.AccountData().IsLoadedForAccount("indicators"); }));
    ASSERT_NE(window.ChartLoad().Candles(), nullptr);
    ASSERT_GT(window.ChartLoad().Candles()->size(), 100u);
    const auto& panes = window.Panes().OscPanes();
    ASSERT_EQ(panes.size(), 1u);
    auto* tide = qobject_cast<TavlinTidePane*>(panes[0].Pane.data());
    ASSERT_NE(tide, nullptr);
    const OscSpec spec = *panes[0].Spec;
    ASSERT_EQ(window.Indicators().Overlays().size(), 1u);
    const OverlaySpec overlay = *window.Indicators().Overlays()[0];
    ChartCandles& data = window.ChartLoad().ChartData();
    const ChartMarket market = window.ChartLoad().Selection().MarketKey();
    const TavlinTimeframe timeframe = window.ChartLoad().Selection().Timeframe;

    struct Step {
        const char* Name;
        int Back;  // bars back from the last
        double Factor;
        bool Minute;
        bool Finished;
    };
    // Run in order: each step changes the list the one before left.
    // (A new bar far enough ahead of the clock opens a gap that the chart fills from the server; the
    // panes' and the Tide's tests cover new bars.)
    const Step steps[] = {
        {"a minute on the last bar", 0, 1.003, true, false},
        {"another minute on it", 0, 0.996, true, false},
        {"a tick that makes a new high", 0, 1.05, false, false},
        {"a bar a few back replaced", 4, 1.02, false, true},
        {"a tick after it", 0, 1.004, false, false},
        {"the bar before the last replaced", 1, 0.98, false, true},
        {"a tick after that", 0, 1.0, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        const std::uint64_t revision = data.Revision();
        data.ApplyLiveCandle(market,
                             Live(data.Candles(), timeframe, step.Back, step.Factor, step.Minute, step.Finished));
        ASSERT_GT(data.Revision(), revision);
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);

        const std::vector<CandleDto>& candles = *window.ChartLoad().Candles();
        const std::shared_ptr<const ChartSlots>& slotMap = window.ChartLoad().ChartSlotMap();
        ASSERT_TRUE(slotMap);
        const IndicatorCandles columns(candles);
        std::vector<Values> expected = IndicatorComputation::OscComponents(spec, columns.List());
        ASSERT_EQ(expected.size(), 9u);
        for (std::size_t k = 0; k < 9; ++k) {
            EXPECT_TRUE(SameBits(*tide->Series()[k], slotMap->Align(expected[k]))) << k;
        }
        std::vector<Values> lines = IndicatorComputation::OverlayComponents(overlay, columns.List());
        const auto& shown = window.Overlays().OverlayValues();
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_EQ(shown[0].size(), lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_TRUE(SameBits(shown[0][k], slotMap->Align(lines[k])));
        // The strategy feed, copied from the changed candles on, holds the whole list.
        EXPECT_EQ(window.Feed().Candles(), candles);
    }
    // Whatever reached the pane from the hub meanwhile, a whole feed gives the same series again.
    const std::array<PaneSeries, 9> before{*tide->Series()[0], *tide->Series()[1], *tide->Series()[2],
                                           *tide->Series()[3], *tide->Series()[4], *tide->Series()[5],
                                           *tide->Series()[6], *tide->Series()[7], *tide->Series()[8]};
    window.Panes().BuildOscPanes();
    auto* rebuilt = qobject_cast<TavlinTidePane*>(window.Panes().OscPanes()[0].Pane.data());
    ASSERT_NE(rebuilt, nullptr);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_TRUE(SameBits(*rebuilt->Series()[k], before[k])) << k;
}

}  // namespace
}  // namespace tavlin::testing
