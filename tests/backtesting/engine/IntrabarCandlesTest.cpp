/*
 * Checks that finer candles are put in time order on construction, and that lookups by time and by
 * bar rely on that order. Within is given a bar's start and length and returns the candles that
 * open inside it and are shorter than it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "backtesting/engine/intrabar/IntrabarCandles.h"

namespace tavlin {
namespace {

const TimeSpan Minute = TimeSpan(TimeSpan::TicksPerMinute);
const TimeSpan Hour = TimeSpan(TimeSpan::TicksPerHour);

DateTime At(int hour, int minute) { return DateTime::Utc(2024, 6, 1, hour, minute); }

IntrabarCandle Finer(DateTime time, TimeSpan span, double price) { return {time, span, price, price, price, price}; }

TEST(IntrabarCandlesTest, SortsStablyByOpenTime) {
    const IntrabarCandles candles({Finer(At(10, 2), Minute, 3), Finer(At(10, 0), Minute, 1),
                                   Finer(At(10, 1), Minute, 2), Finer(At(10, 0), Minute * 5, 9)});
    // The candles priced 1 and 9 both open at 10:00 and keep the order they were given in.
    const std::vector<double> opens{1, 9, 2, 3};
    ASSERT_EQ(candles.Candles().size(), 4u);
    for (std::size_t i = 0; i < opens.size(); ++i) EXPECT_EQ(candles.Candles()[i].Open, opens[i]);
    EXPECT_EQ(candles.LowerBound(At(10, 1)), 2u);
    EXPECT_EQ(candles.LowerBound(At(9, 0)), 0u);
    // A time after the last candle gives the size, one past the end.
    EXPECT_EQ(candles.LowerBound(At(11, 0)), 4u);
}

TEST(IntrabarCandlesTest, WithinKeepsShorterCandlesOfTheBar) {
    // The bar includes its start and excludes its end, so 10:59 belongs and 11:00 does not.
    const IntrabarCandles candles({
        Finer(At(9, 59), Minute, 0),  // before the bar
        Finer(At(10, 0), Hour, 1),    // the chart candle itself
        Finer(At(10, 0), Minute, 2), Finer(At(10, 30), Minute * 5, 3), Finer(At(10, 59), Minute, 4),
        Finer(At(11, 0), Minute, 5),  // the next bar
    });
    const std::vector<IntrabarCandle> inside = candles.Within(At(10, 0), Hour);
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_EQ(inside[0].Open, 2);
    EXPECT_EQ(inside[1].Open, 3);
    EXPECT_EQ(inside[2].Open, 4);
    EXPECT_TRUE(candles.Within(At(12, 0), Hour).empty());
    EXPECT_TRUE(IntrabarCandles().Within(At(10, 0), Hour).empty());
}

TEST(IntrabarCandlesTest, EqualityTreatsNaNAsEqual) {
    const double nan = std::nan("");
    const IntrabarCandle a{At(10, 0), Minute, nan, 1, 1, 1};
    IntrabarCandle b = a;
    EXPECT_EQ(a, b);
    // Prices still match, so the span alone makes the difference.
    b.Span = Minute * 5;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tavlin
