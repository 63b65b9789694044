/*
 * Compares the Tavlin Tide oscillator with a second, deliberately simple calculation, and its
 * signal rules with hand-made wave series. The local Ema, Sma, Rsi and Stoch pass on series whose
 * empty entries mean "no value yet"; ComputeReference chains them into the waves, money flow and
 * RSI lines and then derives the marks from those. Random walks are run through both calculations
 * and compared bar by bar. The TideSignals tests skip the oscillator and supply the waves
 * directly, so that each threshold can be hit exactly or just missed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "IndicatorFixtures.h"
#include "core/errors/Errors.h"
#include "indicators/own/TideSignals.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using testing::Component;
using testing::OptionalSeries;
using testing::TestCandle;
using Candles = std::vector<TestCandle>;
// Stands for an empty entry, which differs from NaN: a NaN entry is present and takes part in
// comparisons.
constexpr std::nullopt_t none = std::nullopt;

// The oscillator step by step in the plainest form: every window summed afresh, every loop separate.
struct ReferenceTide {
    OptionalSeries wave1, wave2, moneyFlow, rsi, stochK, stochD;
    // Marks are plain numbers, 0 or 1, because they are defined on each bar, even during the
    // warm-up of the waves.
    std::vector<double> buy, sell, gold, bull, bear;
};

// Exponential average seeded with the plain mean of the first p values. Leading empty entries only
// delay it: input starting at bar f gives a first output at f + p - 1, so chained calls add their
// warm-ups. The p values from f on must all be present, since the seed reads them unchecked.
OptionalSeries Ema(const OptionalSeries& x, std::size_t p) {
    OptionalSeries out(x.size());
    std::size_t f = 0;
    while (f < x.size() && !x[f]) ++f;
    // Also covers a series without any value, where f has reached the size.
    if (f + p > x.size()) return out;
    double average = 0;
    for (std::size_t j = f; j < f + p; ++j) average += *x[j] / static_cast<double>(p);
    out[f + p - 1] = average;
    const double a = 2.0 / (static_cast<double>(p) + 1);
    for (std::size_t j = f + p; j < x.size(); ++j) {
        // A gap after the seed leaves that bar empty and carries the average over unchanged.
        if (!x[j]) continue;
        average = a * *x[j] + (1 - a) * average;
        out[j] = average;
    }
    return out;
}

// Plain average that needs a full window: one empty entry among the p values leaves the bar empty.
// Summing afresh for each bar keeps rounding errors from building up.
OptionalSeries Sma(const OptionalSeries& x, std::size_t p) {
    OptionalSeries out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Without this guard the unsigned i + 1 - p would wrap around on the first bars.
        if (i + 1 < p) continue;
        double sum = 0;
        bool full = true;
        for (std::size_t j = i + 1 - p; j <= i; ++j) {
            full = full && x[j].has_value();
            if (x[j]) sum += *x[j];
        }
        if (full) out[i] = sum / static_cast<double>(p);
    }
    return out;
}

// RSI from p price changes, which take p + 1 prices, so the first value is at bar p. Gains and
// losses are plain means there and are smoothed afterwards.
OptionalSeries Rsi(const std::vector<double>& x, std::size_t p) {
    OptionalSeries out(x.size());
    if (p >= x.size()) return out;
    double gain = 0, loss = 0;
    for (std::size_t i = 1; i <= p; ++i) {
        const double change = x[i] - x[i - 1];
        gain += change > 0 ? change : 0;
        loss += change > 0 ? 0 : -change;
    }
    gain /= static_cast<double>(p);
    loss /= static_cast<double>(p);
    // Captures by reference, so each call sees the current gain and loss. A loss of 0 gives 100
    // without dividing, also when the gain is 0; gain 3 and loss 1 give 100 - 100 / 4 = 75.
    const auto value = [&] { return loss == 0 ? 100.0 : 100.0 - 100.0 / (gain / loss + 1); };
    out[p] = value();
    for (std::size_t i = p + 1; i < x.size(); ++i) {
        const double change = x[i] - x[i - 1];
        // The old mean keeps a weight of (p - 1) / p. For p = 14, a loss of 1.4 and a fall of 2.8
        // give (1.4 * 13 + 2.8) / 14 = 1.5.
        loss = (loss * static_cast<double>(p - 1) + std::max(-change, 0.0)) / static_cast<double>(p);
        gain = (gain * static_cast<double>(p - 1) + std::max(change, 0.0)) / static_cast<double>(p);
        out[i] = value();
    }
    return out;
}

// Position of the current value between the lowest and highest of the last p values, from 0 to
// 100. A window of 20, 60, 50 gives (50 - 20) * 100 / 40 = 75, and a window without spread gives 0
// instead of dividing by zero.
OptionalSeries Stoch(const OptionalSeries& x, std::size_t p) {
    OptionalSeries out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i + 1 < p) continue;
        bool full = true;
        double lowest = INFINITY, highest = -INFINITY;
        for (std::size_t j = i + 1 - p; j <= i; ++j) {
            full = full && x[j].has_value();
            if (!x[j]) continue;
            lowest = std::min(lowest, *x[j]);
            highest = std::max(highest, *x[j]);
        }
        if (full) out[i] = highest - lowest > 0 ? (*x[i] - lowest) * 100 / (highest - lowest) : 0;
    }
    return out;
}

ReferenceTide ComputeReference(const Candles& q, std::size_t channel, std::size_t average, std::size_t maLength) {
    const std::size_t n = q.size();
    OptionalSeries ap(n), raw(n);
    std::vector<double> close(n), logClose(n);
    for (std::size_t k = 0; k < n; ++k) {
        ap[k] = (q[k].high + q[k].low + q[k].close) / 3;
        // The candle body as a share of its range: open 10, close 11, high 12 and low 8 give 1 / 4
        // * 175 = 43.75. A candle without range counts as 0.
        raw[k] = q[k].high - q[k].low > 0 ? (q[k].close - q[k].open) / (q[k].high - q[k].low) * 175 : 0;
        close[k] = q[k].close;
        logClose[k] = q[k].close > 0 ? std::log(q[k].close) : 0;
    }
    const OptionalSeries esa = Ema(ap, channel);
    OptionalSeries dev(n), ci(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (esa[k]) dev[k] = std::fabs(*ap[k] - *esa[k]);
    }
    const OptionalSeries d = Ema(dev, channel);
    for (std::size_t k = 0; k < n; ++k) {
        // The distance from the average is measured in units of the mean distance: 3 away with a
        // mean of 2 gives 3 / 0.03 = 100. A zero mean leaves the entry empty, which is why flat
        // prices produce no waves.
        if (esa[k] && d[k] && *d[k] != 0) ci[k] = (*ap[k] - *esa[k]) / (*d[k] * 0.015);
    }
    ReferenceTide t;
    t.wave1 = Ema(ci, average);
    t.wave2 = Sma(t.wave1, maLength);
    t.moneyFlow = Sma(raw, 60);
    for (auto& value : t.moneyFlow) {
        if (value) *value -= 2.5;
    }
    t.rsi = Rsi(close, 14);
    // This RSI is taken from the logarithm of the close, so t.rsi cannot be reused here.
    t.stochK = Sma(Stoch(Rsi(logClose, 14), 14), 3);
    t.stochD = Sma(t.stochK, 3);
    t.buy = t.sell = t.gold = t.bull = t.bear = std::vector<double>(n, 0.0);
    const auto& w1 = t.wave1;
    const auto& w2 = t.wave2;
    // A cross needs both waves on two neighbouring bars. Equality is allowed on the previous bar
    // but not on the current one, so waves that touch and then part count as a cross. The zone is
    // tested on Wave 2 at the current bar, limits included.
    for (std::size_t k = 1; k < n; ++k) {
        if (!w1[k] || !w2[k] || !w1[k - 1] || !w2[k - 1]) continue;
        if (*w1[k - 1] <= *w2[k - 1] && *w1[k] > *w2[k] && *w2[k] <= -53) t.buy[k] = 1;
        if (*w1[k - 1] >= *w2[k - 1] && *w1[k] < *w2[k] && *w2[k] >= 53) t.sell[k] = 1;
    }
    // The last top and bottom are remembered across bars, because a divergence compares a turning
    // point with the one before it. The first of each kind therefore sets no mark.
    bool haveTop = false, haveBottom = false;
    double topHigh = 0, topWave = 0, bottomLow = 0, bottomWave = 0;
    std::optional<double> bottomRsi;
    // A turning point at bar k - 2 is known only once two bars follow it, so marks are set on bar
    // k. The comparisons are strict, so a plateau is not a turning point.
    for (std::size_t k = 4; n > 4 && k < n; ++k) {
        bool defined = true;
        for (std::size_t j = k - 4; j <= k; ++j) defined = defined && w2[j].has_value();
        if (!defined) continue;
        const double c = *w2[k - 2];
        const bool top = c > *w2[k - 4] && c > *w2[k - 3] && c > *w2[k - 1] && c > *w2[k];
        const bool bottom = c < *w2[k - 4] && c < *w2[k - 3] && c < *w2[k - 1] && c < *w2[k];
        // The comparison must come before the overwrite, or the top would be compared with itself.
        // The new top replaces the old one whether or not a mark was set.
        if (top) {
            if (haveTop && q[k - 2].high > topHigh && c < topWave) t.bear[k] = 1;
            haveTop = true;
            topHigh = q[k - 2].high;
            topWave = c;
        }
        if (bottom) {
            if (haveBottom && q[k - 2].low < bottomLow && c > bottomWave) {
                t.bull[k] = 1;
                // Apart from Wave 2 at bar k, these conditions read the earlier bottom, which is
                // replaced only below. An earlier -120 and a current -90 give -30 <= -5, so the
                // wave has risen far enough.
                if (bottomWave <= -100 && *w2[k] > -100 && bottomWave - *w2[k] <= -5 && bottomRsi && *bottomRsi < 30) {
                    t.gold[k] = 1;
                }
            }
            haveBottom = true;
            bottomLow = q[k - 2].low;
            bottomWave = c;
            bottomRsi = t.rsi[k - 2];
        }
    }
    return t;
}

// Values must be present on the same bars and agree within 1e-9, relative above 1. A failed ASSERT
// leaves only this helper, so the caller goes on to the next component.
void ExpectAgree(const OptionalSeries& actual, const OptionalSeries& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].has_value(), expected[i].has_value()) << what << " at bar " << i;
        if (expected[i]) {
            ASSERT_NEAR(*actual[i], *expected[i], 1e-9 * std::max(1.0, std::fabs(*expected[i])))
                << what << " at bar " << i;
        }
    }
}

// Marks are exactly 0 or 1, so they are compared without a tolerance, and an empty mark is a
// failure.
void ExpectMarks(const OptionalSeries& actual, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_TRUE(actual[i].has_value()) << what << " at bar " << i;
        ASSERT_EQ(*actual[i], expected[i]) << what << " at bar " << i;
    }
}

double Count(const std::vector<double>& marks) { return std::count(marks.begin(), marks.end(), 1.0); }

TEST(TavlinTide, ComponentsAndSignalsFollowTheStepByStepComputation) {
    struct Case {
        std::size_t channel, average, maLength;
        std::uint32_t seed;
    };
    const Case cases[] = {{9, 12, 3, 21}, {9, 12, 3, 22}, {5, 7, 2, 23}};
    double buys = 0, sells = 0, bulls = 0, bears = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const Candles candles = testing::RandomWalkCandles(1500, 100, c.seed);
        const auto points = IndicatorService::TavlinTide(candles, static_cast<int>(c.channel),
                                                         static_cast<int>(c.average), static_cast<int>(c.maLength));
        const ReferenceTide expected = ComputeReference(candles, c.channel, c.average, c.maLength);
        ExpectAgree(Component(points, 0), expected.wave1, "Wave1");
        ExpectAgree(Component(points, 1), expected.wave2, "Wave2");
        ExpectAgree(Component(points, 2), expected.moneyFlow, "MoneyFlow");
        ExpectAgree(Component(points, 3), expected.rsi, "RSI");
        ExpectAgree(Component(points, 4), expected.stochK, "StochK");
        ExpectAgree(Component(points, 5), expected.stochD, "StochD");
        ExpectMarks(Component(points, 6), expected.buy, "BuySignal");
        ExpectMarks(Component(points, 7), expected.sell, "SellSignal");
        ExpectMarks(Component(points, 8), expected.gold, "GoldBuy");
        ExpectMarks(Component(points, 9), expected.bull, "BullDiv");
        ExpectMarks(Component(points, 10), expected.bear, "BearDiv");
        for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i].Timestamp(), candles[i].OpenTime());
        buys += Count(expected.buy);
        sells += Count(expected.sell);
        bulls += Count(expected.bull);
        bears += Count(expected.bear);
    }
    // The walks reach every zone, so the comparison covers marks that are set, not only zeros.
    EXPECT_GT(buys, 0);
    EXPECT_GT(sells, 0);
    EXPECT_GT(bulls, 0);
    EXPECT_GT(bears, 0);
}

// The first bars follow from adding warm-ups: Wave1 at 8 + 8 + 11 = 27, Wave2 two bars later,
// StochK at 14 + 13 + 2 = 29, StochD at 31, and MoneyFlow at 59 for its 60-bar window. Each start
// is checked from both sides.
TEST(TavlinTide, FirstValuesWithTheDefaultLengths) {
    const auto points = IndicatorService::TavlinTide(testing::RandomWalkCandles(80, 100, 3), 9, 12, 3);
    struct Case {
        const char* what;
        std::size_t component;
        std::size_t firstBar;
    };
    const Case cases[] = {{"RSI", 3, 14},    {"Wave1", 0, 27},  {"Wave2", 1, 29},
                          {"StochK", 4, 29}, {"StochD", 5, 31}, {"MoneyFlow", 2, 59}};
    for (const Case& c : cases) {
        const OptionalSeries series = Component(points, c.component);
        EXPECT_FALSE(series[c.firstBar - 1].has_value()) << c.what;
        EXPECT_TRUE(series[c.firstBar].has_value()) << c.what;
    }
    for (std::size_t signal = 6; signal < 11; ++signal) EXPECT_EQ(Component(points, signal)[0], 0.0);
}

// Prices that never move have a mean distance of 0, so the waves stay empty while the other lines
// have values. Seventy candles are enough to pass the 60-bar money flow window, whose sum of 0
// becomes -2.5 after the fixed shift.
TEST(TavlinTide, FlatCandlesLeaveTheWavesEmpty) {
    Candles candles;
    for (std::size_t i = 0; i < 70; ++i) candles.emplace_back(testing::HourlyTime(i), 7, 7, 7, 7, 1);
    const auto points = IndicatorService::TavlinTide(candles, 9, 12, 3);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TavlinTidePoint& p = points[i];
        EXPECT_FALSE(p.Wave1().has_value());
        EXPECT_FALSE(p.Wave2().has_value());
        for (const auto& signal : {p.BuySignal(), p.SellSignal(), p.GoldBuy(), p.BullDiv(), p.BearDiv()}) {
            EXPECT_EQ(signal, 0.0);
        }
        EXPECT_EQ(p.Rsi(), i >= 14 ? std::optional<double>(100) : none);
        if (p.StochK()) {
            EXPECT_EQ(*p.StochK(), 0);
        }
        EXPECT_EQ(p.MoneyFlow(), i >= 59 ? std::optional<double>(-2.5) : none);
    }
}

TEST(TavlinTide, EdgesOfTheInput) {
    EXPECT_TRUE(IndicatorService::TavlinTide(Candles{}, 9, 12, 3).empty());
    const Candles candles = testing::RandomWalkCandles(100, 100, 4);
    EXPECT_THROW(IndicatorService::TavlinTide(candles, 0, 12, 3), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::TavlinTide(candles, 9, 0, 3), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::TavlinTide(candles, 9, 12, -1), ArgumentOutOfRangeError);
    // Own indicators keep the input order.
    const Candles reversed(candles.rbegin(), candles.rend());
    const auto points = IndicatorService::TavlinTide(reversed, 9, 12, 3);
    EXPECT_EQ(points.front().Timestamp(), reversed.front().OpenTime());
    // A NaN price does not fail; it turns the values it reaches into NaN.
    Candles spoiled = candles;
    // Bar 50 lies after the first values of the RSI and Wave1, so their running averages pick up
    // the NaN and keep it on later bars.
    spoiled[50].close = std::numeric_limits<double>::quiet_NaN();
    const auto withNaN = IndicatorService::TavlinTide(spoiled, 9, 12, 3);
    EXPECT_TRUE(std::isnan(*withNaN[60].Rsi()));
    EXPECT_TRUE(std::isnan(*withNaN[55].Wave1()));
    // Bars before the bad price must be untouched. Bar 40 already has waves, so more than empty
    // values is compared.
    EXPECT_EQ(withNaN[40], IndicatorService::TavlinTide(candles, 9, 12, 3)[40]);
}

// Signals straight from wave series: one row per scenario, marks expected on the listed bars.
OptionalSeries Waves(std::initializer_list<double> values) { return OptionalSeries(values.begin(), values.end()); }

// Each row has two bars and expects marks for both. In the first, Wave 1 goes from -60 to -50 and
// Wave 2 from -55 to -53: below before, above now, and -53 <= -53, so bar 1 is a buy.
TEST(TideSignals, CrossingsNeedWave2BeyondTheZoneAtTheCrossingBar) {
    struct Case {
        const char* what;
        OptionalSeries wave1, wave2;
        std::vector<double> buy, sell;
    };
    const Case cases[] = {
        {"cross up at exactly -53", Waves({-60, -50}), Waves({-55, -53}), {0, 1}, {0, 0}},
        {"cross up at -52.9", Waves({-60, -50}), Waves({-55, -52.9}), {0, 0}, {0, 0}},
        {"touching from below is a cross", Waves({-55, -50}), Waves({-55, -60}), {0, 1}, {0, 0}},
        {"cross down at exactly 53", Waves({60, 50}), Waves({55, 53}), {0, 0}, {0, 1}},
        {"cross down at 52.9", Waves({60, 50}), Waves({55, 52.9}), {0, 0}, {0, 0}},
        {"no wave on the previous bar", OptionalSeries{none, -50}, Waves({-55, -53}), {0, 0}, {0, 0}},
        {"NaN compares false", Waves({NAN, -50}), Waves({-55, -53}), {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> prices(c.wave2.size(), 1.0);
        const OptionalSeries rsi(c.wave2.size());
        const TideSignals marks = TideSignals::Compute(c.wave1, c.wave2, prices, prices, rsi);
        EXPECT_EQ(marks.Buy, c.buy);
        EXPECT_EQ(marks.Sell, c.sell);
    }
}

// In the bearish row the price high rises from 10 to 11 while the wave top falls from 10 to 8. In
// the bullish rows the low falls from 10 to 9 while the wave bottom rises from -120 to -112.
TEST(TideSignals, DivergencesAreMarkedOnTheConfirmingBar) {
    struct Case {
        const char* what;
        OptionalSeries wave2;
        std::vector<double> high, low;
        OptionalSeries rsi;
        std::vector<double> gold, bull, bear;
    };
    // Tops at bars 2 and 6; the second has a higher price high and a lower wave high.
    const OptionalSeries tops = Waves({0, 5, 10, 5, 0, 4, 8, 4, 0});
    // Bottoms at bars 2 and 6: a lower price low with a higher wave low.
    const OptionalSeries bottoms = Waves({-100, -110, -120, -110, -100, -105, -112, -101, -90});
    const std::vector<double> flat(9, 10.0);
    const std::vector<double> risingHighs{10, 10, 10, 10, 10, 10, 11, 10, 10};
    const std::vector<double> fallingLows{10, 10, 10, 10, 10, 10, 9, 10, 10};
    // Only the RSI at bar 2, the earlier bottom, is below 30; the 50 at the later bottom must not
    // prevent the gold buy.
    const OptionalSeries lowRsi{50, 50, 25, 50, 50, 50, 50, 50, 50};
    const std::vector<double> zeros(9, 0.0);
    // The second turning point is at bar 6 and needs two more bars to be confirmed.
    const std::vector<double> markAt8{0, 0, 0, 0, 0, 0, 0, 0, 1};
    const Case cases[] = {
        {"bearish: higher high, lower wave top", tops, risingHighs, flat, OptionalSeries(9), zeros, zeros, markAt8},
        {"no bearish mark on an equal high", tops, flat, flat, OptionalSeries(9), zeros, zeros, zeros},
        {"bullish with gold buy", bottoms, flat, fallingLows, lowRsi, markAt8, markAt8, zeros},
        {"empty earlier-bottom RSI prevents the gold buy", bottoms, flat, fallingLows, OptionalSeries(9), zeros,
         markAt8, zeros},
        {"earlier-bottom RSI of 30 prevents the gold buy", bottoms, flat, fallingLows,
         OptionalSeries{50, 50, 30, 50, 50, 50, 50, 50, 50}, zeros, markAt8, zeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty Wave 1 rules out crossings, so only the turning points of Wave 2 are at work.
        const OptionalSeries wave1(c.wave2.size());
        const TideSignals marks = TideSignals::Compute(wave1, c.wave2, c.high, c.low, c.rsi);
        EXPECT_EQ(marks.GoldBuy, c.gold);
        EXPECT_EQ(marks.BullDiv, c.bull);
        EXPECT_EQ(marks.BearDiv, c.bear);
    }
}

TEST(TideSignals, GoldBuyNeedsADeepEarlierBottomAndARecoveredWave) {
    // Earlier bottom wave -120 (RSI 25) at bar 2, later bottom at bar 6, confirmed at bar 8 with Wave 2 = last.
    struct Case {
        double earlierBottom, confirmingWave;
        double gold;
    };
    const Case cases[] = {
        {-120, -90, 1},    // deep enough, recovered, 30 above
        {-100, -90, 1},    // exactly -100 counts as deep
        {-99, -90, 0},     // not deep enough
        {-120, -100, 0},   // Wave 2 not above -100
        {-104, -99.5, 0},  // only 4.5 above the earlier bottom
        {-104, -99, 1},    // exactly 5 above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.earlierBottom) + " / " + std::to_string(c.confirmingWave));
        // One above the earlier bottom is just enough for a divergence in each row. Bar 7 is kept
        // at least 5 above this value, so that bar 6 remains a strict low whatever the confirming
        // wave is.
        const double later = c.earlierBottom + 1;
        const OptionalSeries wave2 = Waves({c.earlierBottom + 20, c.earlierBottom + 10, c.earlierBottom,
                                            c.earlierBottom + 10, c.earlierBottom + 20, later + 10, later,
                                            std::max(later + 5, c.confirmingWave - 1), c.confirmingWave});
        const std::vector<double> high(9, 10.0);
        const std::vector<double> low{10, 10, 10, 10, 10, 10, 9, 10, 10};
        const OptionalSeries rsi{50, 50, 25, 50, 50, 50, 50, 50, 50};
        const TideSignals marks = TideSignals::Compute(OptionalSeries(9), wave2, high, low, rsi);
        // The divergence must be found in each row; a missing gold buy then comes from its own
        // conditions and not from an unrecognised bottom.
        EXPECT_EQ(marks.BullDiv[8], 1);
        EXPECT_EQ(marks.GoldBuy[8], c.gold);
    }
}

// The dip at bar 2 has only one bar after it, so it is never confirmed; the marks still have one
// zero per bar.
TEST(TideSignals, FewerThanFiveBarsGiveNoMarks) {
    const OptionalSeries wave2 = Waves({0, -5, -10, -5});
    const std::vector<double> prices(4, 1.0);
    const TideSignals marks = TideSignals::Compute(OptionalSeries(4), wave2, prices, prices, OptionalSeries(4));
    EXPECT_EQ(marks.BullDiv, std::vector<double>(4, 0.0));
    EXPECT_TRUE(TideSignals::Compute({}, {}, {}, {}, {}).Buy.empty());
}

}  // namespace
}  // namespace tavlin
