// The chart's indicator series: a higher timeframe's values projected onto the chart's candles, the
// components each overlay and pane kind hands on, the shared columns giving what a copy per indicator
// gives, and no look-ahead (a prefix of the candles gives the prefix of the series).
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/Views/MainWindow/features/indicators/IndicatorComputation.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin::testing {
namespace {

std::vector<CandleDto> Candles(DateTime start, TimeSpan step, int count, double drift = 1) {
    std::vector<CandleDto> candles;
    for (int i = 0; i < count; ++i) {
        const double mid = 100 + drift * i + 8 * std::sin(i * 0.37);
        candles.emplace_back(start + step * i, std::nullopt, mid - 1, mid + 3 + (i % 5), mid - 3 - (i % 3),
                             mid + ((i % 2) != 0 ? 1.5 : -1.5), 1000 + 37 * (i % 11), true);
    }
    return candles;
}

TEST(IndicatorComputationTest, FourHourValuesStepOverTheHourlyCandlesTheyOpenedBefore) {
    const DateTime start = DateTime::Utc(2026, 5, 1, 0, 0, 0);
    // The 4h candles begin two hours after the first hourly one.
    const std::vector<CandleDto> hourly = Candles(start, TimeSpan::FromHours(1), 12);
    const std::vector<CandleDto> fourHourly = Candles(start + TimeSpan::FromHours(2), TimeSpan::FromHours(4), 3);
    const IndicatorComputation::Values values{10.0, std::nullopt, 30.0};
    const IndicatorComputation::Values projected = IndicatorComputation::AlignMtfValues(values, fourHourly, hourly);
    const IndicatorComputation::Values expected{std::nullopt, std::nullopt, 10.0,         10.0,         10.0, 10.0,
                                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, 30.0, 30.0};
    EXPECT_EQ(projected, expected);
    // Fewer values than candles: the candles past them show nothing new.
    EXPECT_EQ(IndicatorComputation::AlignMtfValues({10.0}, fourHourly, hourly)[11], 10.0);
    EXPECT_TRUE(IndicatorComputation::AlignMtfValues(values, {}, hourly) == IndicatorComputation::Values(12));
}

TEST(IndicatorComputationTest, EachKindHandsOnItsComponents) {
    const std::vector<CandleDto> candles = Candles(DateTime::Utc(2026, 1, 1, 0, 0, 0), TimeSpan::FromHours(1), 300);
    const IndicatorCandles shared(candles);
    struct OverlayCase {
        OverlayKind Kind;
        int Period;
        double Std;
        std::size_t Components;
    };
    const OverlayCase overlays[] = {{OverlayKind::Sma, 20, 2, 1}, {OverlayKind::Ema, 50, 2, 1},
                                    {OverlayKind::Bb, 20, 2, 3},  {OverlayKind::Dc, 20, 2, 3},
                                    {OverlayKind::St, 10, 3, 1},  {static_cast<OverlayKind>(9), 10, 3, 0}};
    for (const OverlayCase& c : overlays) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        OverlaySpec spec;
        spec.Kind = c.Kind;
        spec.Period = c.Period;
        spec.Std = c.Std;
        const auto series = IndicatorComputation::OverlayComponents(spec, shared.List());
        ASSERT_EQ(series.size(), c.Components);
        for (const auto& line : series) EXPECT_EQ(line.size(), candles.size());
    }
    struct OscCase {
        OscKind Kind;
        int P1, P2, P3;
        std::size_t Components;
    };
    const OscCase panes[] = {
        {OscKind::Rsi, 14, 0, 0, 1},        {OscKind::Macd, 12, 26, 9, 3}, {OscKind::Mfi, 14, 0, 0, 1},
        {OscKind::StochRsi, 14, 0, 0, 1},   {OscKind::Cmf, 20, 0, 0, 1},   {OscKind::Mfw, 60, 0, 0, 1},
        {OscKind::TavlinTide, 9, 12, 3, 9}, {OscKind::Atr, 14, 0, 0, 1},   {OscKind::Rvol, 20, 0, 0, 1},
        {OscKind::Adx, 14, 0, 0, 1},        {OscKind::Stoch, 14, 0, 0, 1}, {static_cast<OscKind>(42), 14, 0, 0, 0},
    };
    for (const OscCase& c : panes) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        OscSpec spec;
        spec.Kind = c.Kind;
        spec.P1 = c.P1;
        spec.P2 = c.P2;
        spec.P3 = c.P3;
        const auto series = IndicatorComputation::OscComponents(spec, shared.List());
        ASSERT_EQ(series.size(), c.Components);
        for (const auto& line : series) EXPECT_EQ(line.size(), candles.size());
    }
}

TEST(IndicatorComputationTest, SharedColumnsGiveWhatACopyGivesAndNoLookAhead) {
    const std::vector<CandleDto> candles = Candles(DateTime::Utc(2026, 1, 1, 0, 0, 0), TimeSpan::FromHours(1), 240);
    const std::vector<CandleDto> prefix(candles.begin(), candles.begin() + 150);
    const IndicatorCandles whole(candles);
    const IndicatorCandles part(prefix);
    OverlaySpec bands;
    bands.Kind = OverlayKind::Bb;
    bands.Period = 20;
    bands.Std = 2.5;
    EXPECT_EQ(IndicatorComputation::OverlayComponents(bands, whole.List()),
              IndicatorService::BollingerBandsSeries(candles, 20, 2.5));
    OscSpec tide;
    tide.Kind = OscKind::TavlinTide;
    tide.P1 = 9;
    tide.P2 = 12;
    tide.P3 = 3;
    const auto full = IndicatorComputation::OscComponents(tide, whole.List());
    const auto cut = IndicatorComputation::OscComponents(tide, part.List());
    ASSERT_EQ(full.size(), cut.size());
    for (std::size_t k = 0; k < full.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(IndicatorComputation::Values(full[k].begin(), full[k].begin() + 150), cut[k]);
    }
}

TEST(IndicatorComputationTest, BadParametersThrowForTheCallerToCatch) {
    const std::vector<CandleDto> candles = Candles(DateTime::Utc(2026, 1, 1, 0, 0, 0), TimeSpan::FromHours(1), 50);
    const IndicatorCandles shared(candles);
    OverlaySpec zero;
    zero.Period = 0;
    EXPECT_ANY_THROW(IndicatorComputation::OverlayComponents(zero, shared.List()));
    OscSpec rsi;
    rsi.P1 = 0;
    EXPECT_ANY_THROW(IndicatorComputation::OscComponents(rsi, shared.List()));
}

}  // namespace
}  // namespace tavlin::testing
