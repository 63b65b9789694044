#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/candles/CandleAggregation.h"
#include "core/errors/Errors.h"
#include "tavlin_testing/TestCandle.h"

namespace tavlin {
namespace {

using testing::TestCandle;

struct Bar {
    DateTime start;
    double open, high, low, close, volume;
};

std::vector<Bar> Aggregate(const std::vector<TestCandle>& candles, const TavlinTimeframe& target) {
    return CandleAggregation::Aggregate(
        candles, target,
        [](DateTime start, double o, double h, double l, double c, double v) { return Bar{start, o, h, l, c, v}; });
}

DateTime At(int hour, int minute) { return DateTime::Utc(2024, 5, 1, hour, minute); }

TEST(CandleAggregationTest, GroupsByBucketStartAndSumsVolume) {
    const std::vector<TestCandle> candles{
        {At(10, 0), 10, 12, 9, 11, 1},
        {At(10, 1), 11, 15, 10, 14, 2},
        {At(10, 2), 14, 14, 8, 9, 3},
        {At(10, 5), 9, 10, 7, 8, 4},
    };
    const auto bars = Aggregate(candles, TavlinTimeframe::FiveMinutes());
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].start, At(10, 0));
    EXPECT_EQ(bars[0].open, 10);
    EXPECT_EQ(bars[0].high, 15);
    EXPECT_EQ(bars[0].low, 8);
    EXPECT_EQ(bars[0].close, 9);
    EXPECT_EQ(bars[0].volume, 6);
    EXPECT_EQ(bars[1].start, At(10, 5));
    EXPECT_EQ(bars[1].volume, 4);
}

TEST(CandleAggregationTest, ZeroVolumeBarsDoNotMoveTradedPrices) {
    const std::vector<TestCandle> candles{
        {At(10, 0), 100, 130, 50, 100, 0},  // no trades: its extremes must not count
        {At(10, 1), 101, 103, 100, 102, 5},
        {At(10, 2), 102, 104, 101, 103, 5},
        {At(10, 3), 90, 90, 90, 90, 0},
    };
    const auto bars = Aggregate(candles, TavlinTimeframe::FiveMinutes());
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].open, 101);
    EXPECT_EQ(bars[0].high, 104);
    EXPECT_EQ(bars[0].low, 100);
    EXPECT_EQ(bars[0].close, 103);
    EXPECT_EQ(bars[0].volume, 10);
}

TEST(CandleAggregationTest, BucketOfOnlyZeroVolumeBarsTakesTheirPrices) {
    const std::vector<TestCandle> candles{
        {At(10, 0), 100, 101, 99, 100.5, 0},
        {At(10, 1), 100.5, 103, 98, 102, 0},
        {At(10, 2), 102, 102, 101, 101.5, 0},
    };
    const auto bars = Aggregate(candles, TavlinTimeframe::FiveMinutes());
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].open, 100);
    EXPECT_EQ(bars[0].high, 103);
    EXPECT_EQ(bars[0].low, 98);
    EXPECT_EQ(bars[0].close, 101.5);
    EXPECT_EQ(bars[0].volume, 0);
}

TEST(CandleAggregationTest, NaNPropagatesAndNaNVolumeCountsAsTraded) {
    const double nan = std::nan("");
    const std::vector<TestCandle> candles{
        {At(10, 0), 10, 11, 9, 10, 1},
        {At(10, 1), 10, nan, 9, 10, 1},
        {At(10, 5), 10, 11, 9, 10, 0},
        {At(10, 6), 20, 21, 19, 20, nan},
    };
    const auto bars = Aggregate(candles, TavlinTimeframe::FiveMinutes());
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_TRUE(std::isnan(bars[0].high));
    EXPECT_EQ(bars[0].low, 9);
    EXPECT_EQ(bars[1].open, 20);  // the NaN-volume bar is the traded one
    EXPECT_TRUE(std::isnan(bars[1].volume));
}

TEST(CandleAggregationTest, CalendarMonthsAndWeeks) {
    const std::vector<TestCandle> monthly{
        {DateTime::Utc(2024, 1, 31, 23, 59), 1, 1, 1, 1, 1},
        {DateTime::Utc(2024, 2, 1), 2, 2, 2, 2, 1},
    };
    const auto months = Aggregate(monthly, TavlinTimeframe::OneMonth());
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].start, DateTime::Utc(2024, 1, 1));
    EXPECT_EQ(months[1].start, DateTime::Utc(2024, 2, 1));

    std::vector<TestCandle> daily;
    for (int day = 1; day <= 14; ++day) daily.push_back({DateTime::Utc(2024, 3, day), 1, 1, 1, 1, 1});
    const auto weeks = Aggregate(daily, TavlinTimeframe::OneWeek());
    ASSERT_EQ(weeks.size(), 3u);  // Fri 1 - Sun 3, Mon 4 - Sun 10, Mon 11 - Thu 14
    EXPECT_EQ(weeks[0].start, DateTime::Utc(2024, 2, 26));
    EXPECT_EQ(weeks[1].start, DateTime::Utc(2024, 3, 4));
    EXPECT_EQ(weeks[2].start, DateTime::Utc(2024, 3, 11));
    for (const auto& week : weeks) EXPECT_EQ(week.start.DayOfWeek(), DayOfWeek::Monday);
}

TEST(CandleAggregationTest, OutOfOrderCandleOpensItsOwnBucket) {
    const std::vector<TestCandle> candles{
        {At(10, 5), 1, 1, 1, 1, 1},
        {At(10, 0), 2, 2, 2, 2, 1},
        {At(10, 6), 3, 3, 3, 3, 1},
    };
    const auto bars = Aggregate(candles, TavlinTimeframe::FiveMinutes());
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[1].start, At(10, 0));
}

TEST(CandleAggregationTest, EmptyInputNeverCallsTheFactoryAndUnknownTargetFails) {
    int calls = 0;
    const std::vector<TestCandle> none;
    const auto bars = CandleAggregation::Aggregate(none, TavlinTimeframe::OneHour(),
                                                   [&](DateTime, double, double, double, double, double) {
                                                       ++calls;
                                                       return 0;
                                                   });
    EXPECT_TRUE(bars.empty());
    EXPECT_EQ(calls, 0);
    const std::vector<TestCandle> one{{At(10, 0), 1, 1, 1, 1, 1}};
    EXPECT_THROW(Aggregate(one, TavlinTimeframe("7m")), InvalidOperationError);
}

}  // namespace
}  // namespace tavlin
