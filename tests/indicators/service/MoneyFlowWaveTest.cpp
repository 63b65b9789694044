/*
 * Checks the money flow wave on small candle lists whose averages can be worked out by hand. Each
 * candle's body (close minus open) is divided by its high-low range and scaled by the last
 * argument, then averaged over the window given by the middle one. Component turns the points into
 * optional values, so a warm-up bar reads as empty and not as zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "IndicatorFixtures.h"
#include "core/errors/Errors.h"
#include "indicators/service/IndicatorService.h"

namespace tavlin {
namespace {

using testing::Component;
using testing::TestCandle;
using Candles = std::vector<TestCandle>;

TEST(MoneyFlowWave, AveragesTheScaledBodyRatio) {
    // Body ratios 1/3, 1/3, -1/2, 5/6 on the small fixture.
    const auto values = Component(IndicatorService::MoneyFlowWave(testing::SmallCandles(), 3, 150), 0);
    // With a window of 3 the first value stands on bar 2: 150 times 1/3, 1/3 and -1/2 gives 50, 50
    // and -75.
    EXPECT_FALSE(values[1].has_value());
    EXPECT_DOUBLE_EQ(*values[2], (50 + 50 - 75) / 3.0);
    EXPECT_DOUBLE_EQ(*values[3], (50 - 75 + 125) / 3.0);
}

TEST(MoneyFlowWave, BarsWithoutRangeCountAsZero) {
    Candles candles;
    // High and low are both 4 while the body is 2, so a plain division would give infinity.
    for (std::size_t i = 0; i < 70; ++i) candles.emplace_back(testing::HourlyTime(i), 3, 4, 4, 5, 1);
    const auto values = Component(IndicatorService::MoneyFlowWave(candles, 60, 150), 0);
    EXPECT_FALSE(values[58].has_value());
    EXPECT_EQ(values[59], 0.0);
    EXPECT_EQ(values[69], 0.0);
}

TEST(MoneyFlowWave, NaNFlowsThroughTheWindowItIsIn) {
    Candles candles = testing::SmallCandles();
    candles[3].close = std::numeric_limits<double>::quiet_NaN();
    const auto values = Component(IndicatorService::MoneyFlowWave(candles, 3, 150), 0);
    EXPECT_FALSE(std::isnan(*values[2]));
    // The windows ending on bars 3 to 5 hold the NaN; the one on bar 6 covers bars 4 to 6, so a
    // running sum must not carry it along.
    for (std::size_t i = 3; i <= 5; ++i) EXPECT_TRUE(std::isnan(*values[i])) << i;
    EXPECT_FALSE(std::isnan(*values[6]));
}

TEST(MoneyFlowWave, EdgesOfTheInput) {
    EXPECT_TRUE(IndicatorService::MoneyFlowWave(Candles{}, 60, 150).empty());
    EXPECT_THROW(IndicatorService::MoneyFlowWave(testing::SmallCandles(), 0, 150), ArgumentOutOfRangeError);
    EXPECT_THROW(IndicatorService::MoneyFlowWave(testing::SmallCandles(), -5, 150), ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace tavlin
