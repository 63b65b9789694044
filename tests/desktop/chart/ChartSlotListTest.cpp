/*
 * Checks how candles are laid out over slots and what the generated demo series looks like.
 * InSlots takes the candles and a map of slot times with a candle index for each; an empty map
 * gives one slot per candle, and a slot without a usable index becomes a gap.
 */
#include "desktop/chart/ChartSlotList.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ChartTesting.h"

namespace tavlin::testing {
namespace {

TEST(ChartSlotsTest, WithoutSlotTimesEveryCandleIsASlot) {
    const std::vector<CandleDto> candles = DailyCandles(3);
    const std::vector<ChartCandle> slotList = InSlots(candles, {});
    ASSERT_EQ(slotList.size(), 3u);
    EXPECT_EQ(slotList[1], (ChartCandle{101, 103, 100, 102, 100, candles[1].OpenTime()}));
}

TEST(ChartSlotsTest, TheMapPlacesCandlesAndGaps) {
    const std::vector<CandleDto> candles = DailyCandles(3);
    std::vector<DateTime> times;
    for (int i = 0; i < 6; ++i) times.push_back(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerDay));
    // Indices below 0 or past the list are gaps; a map shorter in indices than in times pads with gaps.
    ChartSlots map;
    map.Times = times;
    // Slots 0, 2 and 4 take candles 0, 1 and 2. Slot 1 has -1, slot 3 points past the three
    // candles, and slot 5 has a time but no index, so these are gaps.
    map.CandleIndex = {0, -1, 1, 7, 2};
    const std::vector<ChartCandle> slotList = InSlots(candles, map);
    ASSERT_EQ(slotList.size(), 6u);
    const bool empty[] = {false, true, false, true, false, true};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(slotList[i].IsEmpty(), empty[i]) << i;
        EXPECT_EQ(slotList[i].T, empty[i] ? times[i] : slotList[i].T);
    }
    EXPECT_EQ(slotList[1], ChartCandle::Empty(times[1]));
    EXPECT_EQ(slotList[1].V, 0);
    EXPECT_EQ(slotList[4].C, candles[2].Close());
}

TEST(ChartSlotsTest, DemoCandlesFollowTheirRecipe) {
    const DateTime now = DateTime::Utc(2025, 6, 1, 12);
    const std::vector<ChartCandle> demo = DemoCandles(now);
    ASSERT_EQ(demo.size(), 140u);
    EXPECT_EQ(demo.front().O, 42000);
    EXPECT_EQ(demo.front().T, now.AddTicks(-140 * TimeSpan::TicksPerDay));
    for (std::size_t i = 0; i < demo.size(); ++i) {
        const ChartCandle& c = demo[i];
        if (i > 0) {
            EXPECT_EQ(c.O, demo[i - 1].C);
            EXPECT_EQ(c.T.Ticks() - demo[i - 1].T.Ticks(), TimeSpan::TicksPerDay);
        }
        EXPECT_GE(c.C, 1000);
        // The close moves by at most 0.045 * 0.53 = 2.385% of the open, about 1001.7 on the first
        // candle's 42000; the 1e-9 leaves room for rounding.
        EXPECT_LE(std::abs(c.C - c.O), c.O * 0.045 * 0.53 + 1e-9);
        EXPECT_GE(c.H, std::max(c.O, c.C));
        EXPECT_LE(c.H, std::max(c.O, c.C) * 1.018);
        EXPECT_LE(c.L, std::min(c.O, c.C));
        EXPECT_GE(c.L, std::min(c.O, c.C) * (1 - 0.018));
        EXPECT_GE(c.V, 400);
        EXPECT_LT(c.V, 2800);
    }
    EXPECT_EQ(DemoCandles(now), demo);  // seeded: the same set every time
}

}  // namespace
}  // namespace tavlin::testing
