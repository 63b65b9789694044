/*
 * Checks relative volume, a bar's volume divided by the average volume of the window that ends
 * with it. WithVolumes fixes the prices, so the volumes alone decide the results. The tests
 * separate a true zero from an empty slot, which stands for warm-up, a window without trades or a
 * NaN in the window.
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

Candles WithVolumes(const std::vector<double>& volumes) {
    Candles candles;
    for (std::size_t i = 0; i < volumes.size(); ++i)
        candles.emplace_back(testing::HourlyTime(i), 1, 2, 0.5, 1.5, volumes[i]);
    return candles;
}

TEST(RelativeVolume, DividesTheVolumeByTheAverageThatIncludesTheBar) {
    const auto values = Component(IndicatorService::RelativeVolume(WithVolumes({5, 5, 20, 10, 0}), 3), 0);
    EXPECT_FALSE(values[0].has_value());
    EXPECT_FALSE(values[1].has_value());
    EXPECT_DOUBLE_EQ(*values[2], 2.0);  // twice the average of 5, 5, 20
    EXPECT_DOUBLE_EQ(*values[3], 10 / ((5 + 20 + 10) / 3.0));
    // The bar itself traded nothing, but its window 20, 10, 0 averages 10, so the result is a real
    // zero and not empty.
    EXPECT_DOUBLE_EQ(*values[4], 0.0);
}

TEST(RelativeVolume, TwentyBarsWarmUpAndEmptyWhereTheWindowTradedNothing) {
    std::vector<double> volumes(60, 0.0);
    // Subtracting such volumes from a running sum can leave a tiny remainder instead of zero, and
    // the bars from 44 on would then get a value although their windows hold only zeros.
    for (std::size_t i = 0; i < 25; ++i) volumes[i] = 0.1 * static_cast<double>(i + 1);  // rounding-prone sums
    const auto values = Component(IndicatorService::RelativeVolume(WithVolumes(volumes), 20), 0);
    for (std::size_t i = 0; i < 19; ++i) EXPECT_FALSE(values[i].has_value()) << i;
    EXPECT_TRUE(values[19].has_value());
    EXPECT_TRUE(values[43].has_value());  // bar 24 still in the window
    for (std::size_t i = 44; i < 60; ++i) EXPECT_FALSE(values[i].has_value()) << i;
}

TEST(RelativeVolume, NaNVolumeEmptiesOnlyTheWindowsItIsIn) {
    std::vector<double> volumes(10, 4.0);
    volumes[3] = std::numeric_limits<double>::quiet_NaN();
    const auto values = Component(IndicatorService::RelativeVolume(WithVolumes(volumes), 3), 0);
    EXPECT_EQ(values[2], 1.0);
    for (std::size_t i = 3; i <= 5; ++i) EXPECT_FALSE(values[i].has_value()) << i;
    EXPECT_EQ(values[6], 1.0);
}

TEST(RelativeVolume, EdgesOfTheInput) {
    EXPECT_TRUE(IndicatorService::RelativeVolume(Candles{}, 20).empty());
    // A list shorter than the period is no error: it still gives one slot per candle.
    EXPECT_EQ(IndicatorService::RelativeVolume(WithVolumes({1, 2}), 20).size(), 2u);
    EXPECT_THROW(IndicatorService::RelativeVolume(WithVolumes({1, 2}), 0), ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace tavlin
