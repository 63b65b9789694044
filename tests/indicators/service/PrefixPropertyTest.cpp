// No look-ahead: the points of the first k candles equal the first k points of the whole run, for every
// indicator, bit for bit.

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>

#include "IndicatorFixtures.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using testing::TestCandle;

// Runs compute over the whole list once, then over its first k candles, and compares point by
// point. A value that used a later candle, or a warm-up that depended on the list's length, would
// differ between the two runs. The default candles come from a fixed seed, so every call without a
// list of its own sees the same walk.
template <class TCompute>
void ExpectPrefixProperty(const char* what, TCompute compute,
                          const std::vector<TestCandle>& candles = testing::RandomWalkCandles(300, 100, 5)) {
    SCOPED_TRACE(what);
    const auto all = compute(std::span<const TestCandle>(candles));
    // One point per candle, warm-up included, is what lets index i mean the same bar in both runs.
    ASSERT_EQ(all.size(), candles.size());
    // 0 is the empty list and 299 leaves out just the last candle. Others sit on both sides of a
    // period used below, such as 13, 14, 15 for 14 and 59, 60, 61 for 60, where a first value
    // appears.
    for (const std::size_t k : {0u, 1u, 2u, 9u, 13u, 14u, 15u, 27u, 29u, 31u, 59u, 60u, 61u, 150u, 299u}) {
        const auto prefix = compute(std::span<const TestCandle>(candles.data(), k));
        ASSERT_EQ(prefix.size(), k);
        for (std::size_t i = 0; i < k; ++i) {
            // A failed ASSERT leaves only this helper, so the test goes on to the next indicator.
            ASSERT_EQ(prefix[i], all[i]) << "first " << k << " candles, point " << i << ": " << prefix[i].ToString()
                                         << " vs " << all[i].ToString();
        }
    }
}

TEST(PrefixProperty, HoldsForEveryIndicator) {
    using Candles = std::span<const TestCandle>;
    ExpectPrefixProperty("SMA", [](Candles c) { return IndicatorService::Sma(c, 20); });
    ExpectPrefixProperty("EMA", [](Candles c) { return IndicatorService::Ema(c, 20); });
    ExpectPrefixProperty("RSI", [](Candles c) { return IndicatorService::Rsi(c, 14); });
    ExpectPrefixProperty("MFI", [](Candles c) { return IndicatorService::Mfi(c, 14); });
    ExpectPrefixProperty("CMF", [](Candles c) { return IndicatorService::Cmf(c, 20); });
    ExpectPrefixProperty("ATR", [](Candles c) { return IndicatorService::Atr(c, 14); });
    ExpectPrefixProperty("Donchian", [](Candles c) { return IndicatorService::Donchian(c, 20); });
    ExpectPrefixProperty("ADX", [](Candles c) { return IndicatorService::Adx(c, 14); });
    ExpectPrefixProperty("Stochastic", [](Candles c) { return IndicatorService::Stochastic(c, 14, 3); });
    ExpectPrefixProperty("Supertrend", [](Candles c) { return IndicatorService::Supertrend(c, 10, 3); });
    ExpectPrefixProperty("MACD", [](Candles c) { return IndicatorService::Macd(c, 12, 26, 9); });
    ExpectPrefixProperty("Bollinger", [](Candles c) { return IndicatorService::BollingerBands(c, 20, 2); });
    ExpectPrefixProperty("StochRSI", [](Candles c) { return IndicatorService::StochRsi(c, 14, 14, 3); });
    ExpectPrefixProperty("RelativeVolume", [](Candles c) { return IndicatorService::RelativeVolume(c, 20); });
    ExpectPrefixProperty("MoneyFlowWave", [](Candles c) { return IndicatorService::MoneyFlowWave(c, 60, 150); });
    ExpectPrefixProperty("TavlinTide", [](Candles c) { return IndicatorService::TavlinTide(c, 9, 12, 3); });
}

// The own indicators let NaN through: a NaN further on must not change a single bit before it.
TEST(PrefixProperty, HoldsForTheOwnIndicatorsAheadOfALaterNaN) {
    using Candles = std::span<const TestCandle>;
    auto candles = testing::RandomWalkCandles(300, 100, 5);
    // The prefixes up to 150 end before both NaNs while the whole run contains them, so these show
    // that nothing leaks backwards. The prefix of 299 holds both NaNs itself and checks that the
    // bars from 200 on also come out alike.
    candles[200].close = std::numeric_limits<double>::quiet_NaN();
    candles[240].volume = std::numeric_limits<double>::quiet_NaN();
    ExpectPrefixProperty(
        "RelativeVolume", [](Candles c) { return IndicatorService::RelativeVolume(c, 20); }, candles);
    ExpectPrefixProperty(
        "MoneyFlowWave", [](Candles c) { return IndicatorService::MoneyFlowWave(c, 60, 150); }, candles);
    ExpectPrefixProperty(
        "TavlinTide", [](Candles c) { return IndicatorService::TavlinTide(c, 9, 12, 3); }, candles);
}

}  // namespace
}  // namespace tavlin
