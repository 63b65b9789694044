// The chart's indicator series: a higher timeframe's values projected onto the chart's candles, the
// components each overlay and pane kind hands on, the shared columns giving what a copy per indicator
// gives, and no look-ahead (a prefix of the candles gives the prefix of the series).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "desktop/Views/MainWindow/features/indicators/IndicatorComputation.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin::testing {
namespace {

// Each candle depends only on its index, so a shorter run from the same start equals the head of a
// longer one. The high lies at least 3 above mid and the low at least 3 below, while open and
// close stay within 1.5 of it, which keeps the bars well formed. At i = 0 that gives open 99, high
// 103, low 97, close 98.5 and volume 1000.
std::vector<CandleDto> Candles(DateTime start, TimeSpan step, int count, double drift = 1) {
    std::vector<CandleDto> candles;
    for (int i = 0; i < count; ++i) {
        const double mid = 100 + drift * i + 8 * std::sin(i * 0.37);
        candles.emplace_back(start + step * i, std::nullopt, mid - 1, mid + 3 + (i % 5), mid - 3 - (i % 3),
                             mid + ((i % 2) != 0 ? 1.5 : -1.5), 1000 + 37 * (i % 11), true);
    }
    return candles;
}

// The hourly candles open from 00:00 to 11:00 and the 4h ones at 02:00, 06:00 and 10:00. An hour
// takes the slot of the latest 4h candle opened at or before it: hours 0 and 1 have none, 2 to 5
// show 10, 6 to 9 show the empty middle slot and not the old 10, and 10 and 11 show 30.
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
    // Without higher candles the result still has one slot for each chart candle, all twelve
    // empty, whatever values were given.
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
    // The count follows from the kind: one line for Sma, Ema and St, three for Bb and Dc. Kind 9
    // is no member of the enum and yields an empty list instead of an exception, so a caller must
    // cope with no lines.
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
        // Equal length keeps slot i on candle i, so bars without a value have to be empty slots
        // and not be left out.
        for (const auto& line : series) EXPECT_EQ(line.size(), candles.size());
    }
    struct OscCase {
        OscKind Kind;
        int P1, P2, P3;
        std::size_t Components;
    };
    // Macd hands on three series and TavlinTide nine, while the other known kinds give one,
    // StochRsi and Stoch included. A P2 or P3 of 0 must not make the kinds that leave them at 0
    // throw.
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
    // Plain equality on doubles allows no rounding difference, so the route through the shared
    // columns must arrive at exactly the numbers of the direct one.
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
        // The first 150 slots of the long run must equal the short run in full, so cut[k] also has
        // to be 150 long. If a bar before index 150 used any of the 90 later candles, its value
        // would differ between the two.
        EXPECT_EQ(IndicatorComputation::Values(full[k].begin(), full[k].begin() + 150), cut[k]);
    }
}

// Whether two series hold the same slots, values compared bit for bit (a NaN equals the same NaN).
bool SameBits(const IndicatorComputation::Values& a, const IndicatorComputation::Values& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value()) return false;
        // Comparing the 64-bit patterns lets a NaN match itself, which == would refuse, and tells
        // 0.0 from -0.0, which == would not. Testing a[i] alone is enough, as the line above has
        // shown that both are filled or both empty.
        if (a[i] && std::bit_cast<std::uint64_t>(*a[i]) != std::bit_cast<std::uint64_t>(*b[i])) return false;
    }
    return true;
}

// The pane's Tide skips the stochastic pair it does not show: the nine series it hands on are those of the
// whole computation, bit for bit, over ordinary candles, a history shorter than the warm-ups, flat prices,
// a bar without range, a price missing (NaN) and a zero close (whose logarithm the stochastic takes).
TEST(IndicatorComputationTest, TheTideWithoutItsStochasticGivesTheSameShownSeriesTable) {
    const auto candles = [](int count) {
        return Candles(DateTime::Utc(2026, 1, 1, 0, 0, 0), TimeSpan::FromHours(1), count);
    };
    // The list comes in by value, so a caller's candles change only if it moves them in. Time and
    // volume are kept and the four prices replaced.
    const auto with = [](std::vector<CandleDto> list, std::size_t at, double open, double high, double low,
                         double close) {
        const CandleDto& c = list[at];
        list[at] = CandleDto(c.OpenTime(), std::nullopt, open, high, low, close, c.Volume(), true);
        return list;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* Name;
        std::vector<CandleDto> List;
    };
    // In the 200-candle cases the altered bar sits at 150 to 170, with ordinary bars on both
    // sides, so what such a bar does to the bars after it is compared too.
    const Case cases[] = {
        {"ordinary candles", candles(400)},
        {"shorter than the warm-ups", candles(25)},
        {"a single candle", candles(1)},
        {"flat prices",
         [&] {
             auto list = candles(120);
             for (std::size_t i = 0; i < list.size(); ++i) list = with(std::move(list), i, 50, 50, 50, 50);
             return list;
         }()},
        {"a bar without range", with(candles(200), 150, 120, 120, 120, 120)},
        {"a missing close", with(candles(200), 170, 100, 104, 96, nan)},
        {"a zero close", with(candles(200), 160, 100, 104, 0, 0)},
    };
    OscSpec tide;
    tide.Kind = OscKind::TavlinTide;
    tide.P1 = 9;
    tide.P2 = 12;
    tide.P3 = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<ColumnSeries> whole = IndicatorService::TavlinTideSeries(c.List, 9, 12, 3);
        const IndicatorCandles shared(c.List);
        const std::vector<IndicatorComputation::Values> shown =
            IndicatorComputation::OscComponents(tide, shared.List());
        ASSERT_EQ(shown.size(), 9u);
        // Indexes 4 and 5 are the stochastic pair, so from the fifth shown series on the source
        // index runs two ahead: shown[4] is whole[6] and shown[8] is whole[10].
        const std::size_t picked[] = {0, 1, 2, 3, 6, 7, 8, 9, 10};
        for (std::size_t k = 0; k < 9; ++k) {
            IndicatorComputation::Values expected(c.List.size());
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = whole[picked[k]].At(i);
            EXPECT_TRUE(SameBits(shown[k], expected)) << k;
        }
        // And without the pair, both its series are empty on every bar.
        const std::vector<ColumnSeries> without = IndicatorService::TavlinTideSeries(c.List, 9, 12, 3, false);
        for (const std::size_t k : {4, 5}) {
            for (std::size_t i = 0; i < c.List.size(); ++i) EXPECT_FALSE(without[k].At(i).has_value());
        }
    }
}

// A zero period lets the exception out to the caller, unlike an unknown kind, which quietly gives
// no components. Code that takes parameters from outside has to handle both outcomes.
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
