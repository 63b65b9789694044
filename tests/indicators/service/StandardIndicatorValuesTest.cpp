/*
 * Checks the IndicatorService calculations against values worked out by hand. A table pairs one
 * component of an indicator and one bar with the expected value, and a single test runs each row
 * on the small fixture of eight candles; NaN as the expected value means that the point must be
 * empty. The other tests pin what the table leaves out: flat and volumeless markets, input order,
 * pointer input, empty or short input, and the errors for bad quotes and parameters. Each test
 * builds its own candles, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "IndicatorFixtures.h"
#include "core/errors/Errors.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using testing::Component;
using testing::OptionalSeries;
using testing::SmallCandles;
using testing::TestCandle;

using Candles = std::vector<TestCandle>;

// Typical prices and moving-average pieces of the small fixture, named so the table reads as the
// hand calculation it is.
const double tp0 = (12 + 9 + 11) / 3.0, tp1 = (13 + 10 + 12) / 3.0, tp2 = (12.5 + 10.5 + 11) / 3.0,
             tp3 = (14 + 11 + 13.5) / 3.0, tp4 = (15 + 12 + 14) / 3.0;
// A 2-bar EMA starts as the mean of its first two closes, then moves 2 / (2 + 1) of the way to
// each new close: 11.5, 11.1667, 12.7222 for bars 1 to 3. Initialisation follows the order of
// definition, so these constants must stay above the constants and the table that read them.
const double ema2Bar1 = (11 + 12) / 2.0, ema2Bar2 = ema2Bar1 + 2.0 / 3 * (11 - ema2Bar1),
             ema2Bar3 = ema2Bar2 + 2.0 / 3 * (13.5 - ema2Bar2);
const double ema3Bar2 = (11 + 12 + 11) / 3.0, ema3Bar3 = ema3Bar2 + 0.5 * (13.5 - ema3Bar2);
// The line needs both averages, so it starts with the slower one at bar 2: -0.1667, then 0.3056.
// The 2-bar signal is seeded with their mean, 0.0694, which leaves a histogram of 0.2361 at bar 3.
const double macdBar2 = ema2Bar2 - ema3Bar2, macdBar3 = ema2Bar3 - ema3Bar3, signalBar3 = (macdBar2 + macdBar3) / 2;
// The squared distances 1/9, 4/9 and 1/9 are divided by 3, not 2: a population deviation of
// sqrt(2/9) = 0.4714. Two of them around 11.3333 put the bands at 12.2761 and 10.3905.
const double bbMean = 34.0 / 3,
             bbDeviation =
                 std::sqrt((std::pow(11 - bbMean, 2) + std::pow(12 - bbMean, 2) + std::pow(11 - bbMean, 2)) / 3);
// Each divisor is the highest high minus the lowest low of the three bars ending there. Bars 2 to
// 4 span 10.5 to 15, so the close of 14 gives 100 * 3.5 / 4.5 = 77.78; the others are 50, 87.5 and
// 25.
const double fastK2 = 100 * (11 - 9) / 4.0, fastK3 = 100 * (13.5 - 10) / 4.0, fastK4 = 100 * (14 - 10.5) / 4.5,
             fastK5 = 100 * (12 - 11) / 4.0;
// The slow %K averages three fast values, 71.76 at bar 4 and 63.43 at bar 5. That three is fixed:
// the 2 in Stoch(3,2) is only the length of %D, which starts at 67.59.
const double slowK4 = (fastK2 + fastK3 + fastK4) / 3, slowK5 = (fastK3 + fastK4 + fastK5) / 3;
const double none = std::numeric_limits<double>::quiet_NaN();  // marks "no value" in the table

struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing. The
    // index given to Component follows the order of the point's values, so for ADX 0 is the ADX
    // line, 1 is +DI and 2 is -DI.
    OptionalSeries (*series)(const Candles&);
    std::size_t bar;
    double expected;
};

// Many rows come in pairs, the last empty bar and the first bar with a value, so a warm-up that
// shifts by one bar fails. RSI(3) worked through: at bar 3 the ratio is (3.5/3) / (1/3) = 3.5,
// which gives 77.78. At bar 4 the gain becomes (3.5/3 * 2 + 0.5) / 3 = 0.9444 and the loss (1/3 *
// 2) / 3 = 0.2222, so the ratio is 4.25 and the RSI 80.95.
const Case cases[] = {
    {"SMA(3)", [](const Candles& c) { return Component(IndicatorService::Sma(c, 3), 0); }, 1, none},
    {"SMA(3)", [](const Candles& c) { return Component(IndicatorService::Sma(c, 3), 0); }, 2, (11 + 12 + 11) / 3.0},
    {"SMA(3)", [](const Candles& c) { return Component(IndicatorService::Sma(c, 3), 0); }, 7, (12 + 10.5 + 11.5) / 3.0},
    {"EMA(3)", [](const Candles& c) { return Component(IndicatorService::Ema(c, 3), 0); }, 1, none},
    {"EMA(3)", [](const Candles& c) { return Component(IndicatorService::Ema(c, 3), 0); }, 2, ema3Bar2},
    {"EMA(3)", [](const Candles& c) { return Component(IndicatorService::Ema(c, 3), 0); }, 3, ema3Bar3},
    // Changes +1, -1, +2.5 seed gain 3.5/3 and loss 1/3; then +0.5.
    {"RSI(3)", [](const Candles& c) { return Component(IndicatorService::Rsi(c, 3), 0); }, 2, none},
    {"RSI(3)", [](const Candles& c) { return Component(IndicatorService::Rsi(c, 3), 0); }, 3, 100 - 100 / (1 + 3.5)},
    {"RSI(3)", [](const Candles& c) { return Component(IndicatorService::Rsi(c, 3), 0); }, 4,
     100 - 100 / (1 + ((3.5 / 3 * 2 + 0.5) / 3) / ((1.0 / 3 * 2) / 3))},
    {"MFI(3)", [](const Candles& c) { return Component(IndicatorService::Mfi(c, 3), 0); }, 2, none},
    {"MFI(3)", [](const Candles& c) { return Component(IndicatorService::Mfi(c, 3), 0); }, 3,
     100 * (tp1 * 150 + tp3 * 200) / (tp1 * 150 + tp3 * 200 + tp2 * 120)},
    {"MFI(3)", [](const Candles& c) { return Component(IndicatorService::Mfi(c, 3), 0); }, 4,
     100 * (tp3 * 200 + tp4 * 180) / (tp3 * 200 + tp4 * 180 + tp2 * 120)},
    // Money-flow multipliers 1/3, 1/3, -1/2, 2/3.
    {"CMF(3)", [](const Candles& c) { return Component(IndicatorService::Cmf(c, 3), 0); }, 1, none},
    {"CMF(3)", [](const Candles& c) { return Component(IndicatorService::Cmf(c, 3), 0); }, 2,
     (100 / 3.0 + 150 / 3.0 - 0.5 * 120) / (100 + 150 + 120)},
    {"CMF(3)", [](const Candles& c) { return Component(IndicatorService::Cmf(c, 3), 0); }, 3,
     (150 / 3.0 - 0.5 * 120 + 2 / 3.0 * 200) / (150 + 120 + 200)},
    // True ranges from bar 1: 3, 2, 3, 3.
    {"ATR(3)", [](const Candles& c) { return Component(IndicatorService::Atr(c, 3), 0); }, 2, none},
    {"ATR(3)", [](const Candles& c) { return Component(IndicatorService::Atr(c, 3), 0); }, 3, 8 / 3.0},
    {"ATR(3)", [](const Candles& c) { return Component(IndicatorService::Atr(c, 3), 0); }, 4, (8 / 3.0 * 2 + 3) / 3},
    // The channel of a bar is the two bars before it: bar 4's own high of 15 is not in its upper band.
    {"DC(2) upper", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 0); }, 1, none},
    {"DC(2) middle", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 1); }, 1, none},
    {"DC(2) lower", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 2); }, 1, none},
    {"DC(2) upper", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 0); }, 2, 13},
    {"DC(2) middle", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 1); }, 2, 11},
    {"DC(2) lower", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 2); }, 2, 9},
    {"DC(2) upper", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 0); }, 4, 14},
    {"DC(2) middle", [](const Candles& c) { return Component(IndicatorService::Donchian(c, 2), 1); }, 4, 12.25},
    // +DM 1, 0, 1.5, 1, 0 and -DM 0, 0, 0, 0, 0.5 from bar 1; smoothed true range 2.5, 2.75, 2.875, 2.9375.
    {"ADX(2) +DI", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 1); }, 1, none},
    {"ADX(2) +DI", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 1); }, 2, 20},
    {"ADX(2) -DI", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 2); }, 2, 0},
    {"ADX(2)", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 0); }, 2, none},
    {"ADX(2)", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 0); }, 3, 100},
    {"ADX(2) +DI", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 1); }, 5, 100 * 0.5 / 2.9375},
    {"ADX(2) -DI", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 2); }, 5, 100 * 0.25 / 2.9375},
    {"ADX(2)", [](const Candles& c) { return Component(IndicatorService::Adx(c, 2), 0); }, 5, (100 + 100 / 3.0) / 2},
    // The slow %K starts two bars after the fast one would (bar 2), %D one more bar later.
    {"Stoch(3,2) %K", [](const Candles& c) { return Component(IndicatorService::Stochastic(c, 3, 2), 0); }, 3, none},
    {"Stoch(3,2) %K", [](const Candles& c) { return Component(IndicatorService::Stochastic(c, 3, 2), 0); }, 4, slowK4},
    {"Stoch(3,2) %K", [](const Candles& c) { return Component(IndicatorService::Stochastic(c, 3, 2), 0); }, 5, slowK5},
    {"Stoch(3,2) %D", [](const Candles& c) { return Component(IndicatorService::Stochastic(c, 3, 2), 1); }, 4, none},
    {"Stoch(3,2) %D", [](const Candles& c) { return Component(IndicatorService::Stochastic(c, 3, 2), 1); }, 5,
     (slowK4 + slowK5) / 2},
    // ATR(2) 2.5, 2.75, 2.875, 2.9375: falls at bar 2 (close under the middle), flips up at bar 3 on the
    // carried upper band, tightens its lower band at bar 4, flips down at bar 5 on the carried lower band.
    {"ST(2,0.5)", [](const Candles& c) { return Component(IndicatorService::Supertrend(c, 2, 0.5), 0); }, 1, none},
    {"ST(2,0.5)", [](const Candles& c) { return Component(IndicatorService::Supertrend(c, 2, 0.5), 0); }, 2,
     11.5 + 0.5 * 2.5},
    {"ST(2,0.5)", [](const Candles& c) { return Component(IndicatorService::Supertrend(c, 2, 0.5), 0); }, 3,
     12.5 - 0.5 * 2.75},
    {"ST(2,0.5)", [](const Candles& c) { return Component(IndicatorService::Supertrend(c, 2, 0.5), 0); }, 4,
     13.5 - 0.5 * 2.875},
    {"ST(2,0.5)", [](const Candles& c) { return Component(IndicatorService::Supertrend(c, 2, 0.5), 0); }, 5,
     13 + 0.5 * 2.9375},
    {"MACD(2,3,2) line", [](const Candles& c) { return Component(IndicatorService::Macd(c, 2, 3, 2), 0); }, 1, none},
    {"MACD(2,3,2) line", [](const Candles& c) { return Component(IndicatorService::Macd(c, 2, 3, 2), 0); }, 2,
     macdBar2},
    {"MACD(2,3,2) signal", [](const Candles& c) { return Component(IndicatorService::Macd(c, 2, 3, 2), 1); }, 2, none},
    {"MACD(2,3,2) histogram", [](const Candles& c) { return Component(IndicatorService::Macd(c, 2, 3, 2), 2); }, 2,
     none},
    {"MACD(2,3,2) signal", [](const Candles& c) { return Component(IndicatorService::Macd(c, 2, 3, 2), 1); }, 3,
     signalBar3},
    {"MACD(2,3,2) histogram", [](const Candles& c) { return Component(IndicatorService::Macd(c, 2, 3, 2), 2); }, 3,
     macdBar3 - signalBar3},
    {"BB(3,2) upper", [](const Candles& c) { return Component(IndicatorService::BollingerBands(c, 3, 2), 0); }, 1,
     none},
    {"BB(3,2) upper", [](const Candles& c) { return Component(IndicatorService::BollingerBands(c, 3, 2), 0); }, 2,
     bbMean + 2 * bbDeviation},
    {"BB(3,2) middle", [](const Candles& c) { return Component(IndicatorService::BollingerBands(c, 3, 2), 1); }, 2,
     bbMean},
    {"BB(3,2) lower", [](const Candles& c) { return Component(IndicatorService::BollingerBands(c, 3, 2), 2); }, 2,
     bbMean - 2 * bbDeviation},
    // RSI(2) 50, 85.7, 88.9, 32, 16.3, 49.4 from bar 2; its 2-value stochastic 100, 100, 0, 0, 100 from bar 3.
    {"StochRSI(2,2,2) %K", [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 2, 2, 2), 0); }, 4,
     none},
    {"StochRSI(2,2,2) %K", [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 2, 2, 2), 0); }, 5,
     200 / 3.0},
    {"StochRSI(2,2,2) %K", [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 2, 2, 2), 0); }, 6,
     100 / 3.0},
    {"StochRSI(2,2,2) %D", [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 2, 2, 2), 1); }, 5,
     none},
    {"StochRSI(2,2,2) %D", [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 2, 2, 2), 1); }, 6,
     50},
    {"StochRSI(2,2,2) %D", [](const Candles& c) { return Component(IndicatorService::StochRsi(c, 2, 2, 2), 1); }, 7,
     100 / 3.0},
};

// A failed ASSERT leaves the whole test, so later rows are not run; a failed EXPECT lets the loop
// go on.
TEST(StandardIndicatorValues, MatchHandCalculationsOnTheSmallFixture) {
    const Candles candles = SmallCandles();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at bar " + std::to_string(c.bar));
        const OptionalSeries series = c.series(candles);
        // There is one point per candle, warm-up included; only then does a bar index mean the
        // same candle in both.
        ASSERT_EQ(series.size(), candles.size());
        // NaN is unequal even to itself, so the marker rows can be told apart only with isnan, not
        // by comparing with none.
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(series[c.bar].has_value());
        } else {
            ASSERT_TRUE(series[c.bar].has_value());
            // The tolerance is relative above 1 and absolute below it: 1e-10 for an expected 100,
            // and 1e-12 for an expected 0, where a purely relative one would demand exact
            // equality.
            EXPECT_NEAR(*series[c.bar], c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)));
        }
    }
}

TEST(StandardIndicatorValues, SmaOverFiveCandlesStartsAtTheThird) {
    const Candles all = SmallCandles();
    const Candles candles(all.begin(), all.begin() + 5);
    const auto points = IndicatorService::Sma(candles, 3);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0], IndicatorPoint(candles[0].OpenTime(), std::nullopt));
    EXPECT_EQ(points[1], IndicatorPoint(candles[1].OpenTime(), std::nullopt));
    EXPECT_EQ(points[2].Timestamp(), candles[2].OpenTime());
    EXPECT_NEAR(*points[2].Value(), 34.0 / 3, 1e-12);
}

// The 14-bar range is first full at bar 13, the smoothing of %K adds two bars and the 3-value %D
// two more, so the first values fall on 13 + 2 = 15 and 15 + 2 = 17.
TEST(StandardIndicatorValues, StochasticWarmUpIsTwoBarsLongerThanTheFastStochastic) {
    const auto candles = testing::RandomWalkCandles(40, 100, 7);
    const auto k = Component(IndicatorService::Stochastic(candles, 14, 3), 0);
    const auto d = Component(IndicatorService::Stochastic(candles, 14, 3), 1);
    // A fast %K would start at bar 13.
    EXPECT_FALSE(k[14].has_value());
    EXPECT_TRUE(k[15].has_value());
    EXPECT_FALSE(d[16].has_value());
    EXPECT_TRUE(d[17].has_value());
}

// With open, high, low and close all equal, price changes and ranges are zero and ratios built on
// them become 0 / 0. This fixes the value each indicator returns instead.
TEST(StandardIndicatorValues, FlatMarketGivesDefinedValuesNotGaps) {
    Candles candles;
    // Forty candles outlast each warm-up below. The longest is that of StochRsi, whose %K starts
    // at bar 14 + 13 + 2 = 29.
    for (std::size_t i = 0; i < 40; ++i) candles.emplace_back(testing::HourlyTime(i), 5, 5, 5, 5, 10);
    EXPECT_EQ(*IndicatorService::Rsi(candles, 14)[20].Value(), 100);  // no loss at all
    EXPECT_EQ(*IndicatorService::Mfi(candles, 14)[20].Value(), 100);
    EXPECT_EQ(*IndicatorService::Cmf(candles, 20)[20].Value(), 0);
    EXPECT_EQ(*IndicatorService::Atr(candles, 14)[20].Value(), 0);
    EXPECT_EQ(*IndicatorService::Stochastic(candles, 14, 3)[20].K(), 0);
    EXPECT_EQ(*IndicatorService::StochRsi(candles, 14, 14, 3)[35].K(), 0);
    // ADX(14) has its first value at bar 14 + 13 = 27. The true range is zero here, so the two
    // direction lines need a fixed value as well.
    const AdxPoint adx = IndicatorService::Adx(candles, 14)[30];
    EXPECT_EQ(*adx.Adx(), 0);
    EXPECT_EQ(*adx.Pdi(), 0);
    EXPECT_EQ(*adx.Mdi(), 0);
    const BollingerBandPoint bands = IndicatorService::BollingerBands(candles, 20, 2)[30];
    EXPECT_EQ(*bands.Upper(), 5);
    EXPECT_EQ(*bands.Lower(), 5);
}

// A window without volume leaves CMF no divisor, and unlike a flat price this gives an empty
// point. Bar 3 still sees the volume of bar 1, and bar 5 sees its own.
TEST(StandardIndicatorValues, ChaikinMoneyFlowWithoutVolumeHasNoValue) {
    Candles candles = SmallCandles();
    for (std::size_t i = 2; i < 5; ++i) candles[i].volume = 0;
    const auto cmf = Component(IndicatorService::Cmf(candles, 3), 0);
    EXPECT_TRUE(cmf[3].has_value());
    EXPECT_FALSE(cmf[4].has_value());  // bars 2 .. 4 traded nothing
    EXPECT_TRUE(cmf[5].has_value());
}

// The standard indicators work in time order whatever the order of the input, so reversed candles
// must give identical points, timestamps included.
TEST(StandardIndicatorValues, DescendingCandlesGiveAscendingPoints) {
    const Candles ascending = SmallCandles();
    const Candles descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(IndicatorService::Sma(descending, 3), IndicatorService::Sma(ascending, 3));
    EXPECT_EQ(IndicatorService::Macd(descending, 2, 3, 2), IndicatorService::Macd(ascending, 2, 3, 2));
    EXPECT_EQ(IndicatorService::Adx(descending, 2), IndicatorService::Adx(ascending, 2));
    // Equality alone would also hold if both results ran newest first; this check fixes the
    // direction.
    EXPECT_EQ(IndicatorService::Sma(descending, 3).front().Timestamp(), ascending.front().OpenTime());
}

TEST(StandardIndicatorValues, AcceptsPointersToCandles) {
    const Candles candles = SmallCandles();
    std::vector<std::shared_ptr<ICandle>> shared;
    std::vector<const ICandle*> raw;
    // The loop variable must be a reference: raw keeps the address of each candle, and a by-value
    // variable would leave it pointing at dead copies. For the same reason candles must not grow
    // while raw is in use.
    for (const TestCandle& candle : candles) {
        shared.push_back(std::make_shared<TestCandle>(candle));
        raw.push_back(&candle);
    }
    EXPECT_EQ(IndicatorService::Rsi(shared, 3), IndicatorService::Rsi(candles, 3));
    EXPECT_EQ(IndicatorService::Stochastic(raw, 3, 2), IndicatorService::Stochastic(candles, 3, 2));
}

TEST(StandardIndicatorValues, EmptyCandlesGiveNoPoints) {
    const Candles none;
    EXPECT_TRUE(IndicatorService::Sma(none, 20).empty());
    EXPECT_TRUE(IndicatorService::Donchian(none, 20).empty());
    EXPECT_TRUE(IndicatorService::StochRsi(none, 14, 14, 3).empty());
}

// Eight candles end at bar 7. ADX(5) would start at bar 5 + 4 = 9, Donchian(8) at bar 8 because it
// looks only at earlier bars, and the MACD line at bar 25 with its 26-bar average.
TEST(StandardIndicatorValues, FewerCandlesThanTheWarmUpGiveOnlyEmptyPoints) {
    const Candles candles = SmallCandles();
    for (const auto& point : IndicatorService::Adx(candles, 5)) EXPECT_FALSE(point.Adx().has_value());
    for (const auto& point : IndicatorService::Donchian(candles, 8)) EXPECT_FALSE(point.Upper().has_value());
    for (const auto& point : IndicatorService::Macd(candles, 12, 26, 9)) EXPECT_FALSE(point.Macd().has_value());
}

TEST(StandardIndicatorValues, UnconvertibleQuotesFailWithTheOverflowError) {
    struct Case {
        const char* what;
        void (*spoil)(TestCandle&);
    };
    const Case spoilers[] = {
        {"NaN close", [](TestCandle& c) { c.close = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite high", [](TestCandle& c) { c.high = std::numeric_limits<double>::infinity(); }},
        {"volume beyond the decimal range", [](TestCandle& c) { c.volume = 8e28; }},
        {"negative open beyond the decimal range", [](TestCandle& c) { c.open = -8e28; }},
    };
    for (const Case& c : spoilers) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh copy, so the damage done by one row cannot make the next one
        // throw.
        Candles candles = SmallCandles();
        c.spoil(candles[4]);
        // Every quote is converted whole, so even a close-only indicator fails on a bad volume.
        EXPECT_THROW(IndicatorService::Rsi(candles, 3), OverflowError);
        EXPECT_THROW(IndicatorService::Supertrend(candles, 2, 3), OverflowError);
    }
    // 7.9e28 must pass where 8e28 fails, so the two volumes enclose the limit and a large quote
    // that still fits is not refused.
    Candles edge = SmallCandles();
    edge[4].volume = 7.9e28;
    EXPECT_NO_THROW(IndicatorService::Sma(edge, 3));
}

// Each call breaks one rule and keeps its other arguments valid, so the error can come from that
// argument alone. Having fewer candles than a length needs is not an error in itself.
TEST(StandardIndicatorValues, OutOfRangeParametersFail) {
    const Candles candles = SmallCandles();
    const Candles none;
    EXPECT_THROW(IndicatorService::Sma(candles, 0), ArgumentOutOfRangeError);
    // A bad length must be reported even without candles, so the parameter check has to come
    // before any early return for empty input.
    EXPECT_THROW(IndicatorService::Sma(none, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Ema(candles, -1), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Rsi(candles, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Mfi(candles, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Cmf(candles, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Atr(candles, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Donchian(candles, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Adx(candles, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Stochastic(candles, 14, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Supertrend(candles, 10, 0), ArgumentOutOfRangeError);
    // NaN <= 0 is false, so a check written that way would accept NaN; the multiplier has to be
    // required to be greater than 0 instead.
    EXPECT_THROW(IndicatorService::Supertrend(candles, 10, std::numeric_limits<double>::quiet_NaN()),
                 ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Macd(candles, 26, 12, 9), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::Macd(candles, 12, 26, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::BollingerBands(candles, 20, 0), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::StochRsi(candles, 14, 0, 3), ArgumentOutOfRangeError);
    // EXPECT_THROW does not look at the message, so the error is caught here to compare its exact
    // text. The first check of this test already settles that the call throws.
    try {
        IndicatorService::Sma(candles, 0);
    } catch (const ArgumentOutOfRangeError& error) {
        EXPECT_STREQ(error.what(), "Lookback periods must be greater than 0 for SMA.");
    }
}

}  // namespace
}  // namespace tavlin
