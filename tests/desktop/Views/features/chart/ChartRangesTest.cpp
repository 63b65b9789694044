// How many candles a chart load asks for, by range and timeframe.
#include "desktop/Views/MainWindow/features/chart/ChartRanges.h"

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

// Checks candle counts by table: a positive range is divided by the timeframe's length and the
// quotient is held between 80 and 5000, while -1 and 0 skip the division and give fixed counts.
// The second test takes the list of range buttons and separates its days from near misses.
TEST(ChartRangesTest, CandlesForRangeCountsBarsAndHoldsThemBetween80And5000) {
    struct Case {
        const char* Name;
        int RangeDays;
        TavlinTimeframe Timeframe;
        int Candles;
    };
    // 30 days at one hour give 30 * 24 = 720, 1825 days at three days give 608.33, cut to 608, and
    // 365 days at the 30-day month give 12, raised to 80. The 7h timeframe gets the 500 of "no
    // range", not a count worked out from seven hours (102).
    const Case cases[] = {
        {"no range", -1, TavlinTimeframe::OneHour(), 500},
        {"no range whatever the timeframe", -1, TavlinTimeframe::OneMonth(), 500},
        {"all", 0, TavlinTimeframe::OneMinute(), 5000},
        {"all at months", 0, TavlinTimeframe::OneMonth(), 5000},
        {"1M at 1h", 30, TavlinTimeframe::OneHour(), 720},
        {"1Y at 1d", 365, TavlinTimeframe::OneDay(), 365},
        {"1M at 1d raised", 30, TavlinTimeframe::OneDay(), 80},
        {"5Y at 1h lowered", 1825, TavlinTimeframe::OneHour(), 5000},
        {"1Y at the month, 30 days long", 365, TavlinTimeframe::OneMonth(), 80},
        {"6M at 4h", 180, TavlinTimeframe::FourHours(), 1080},
        {"3M at 2h", 90, TavlinTimeframe::TwoHours(), 1080},
        {"5Y at 1d", 1825, TavlinTimeframe::OneDay(), 1825},
        {"1Y at 12h", 365, TavlinTimeframe::TwelveHours(), 730},
        {"5Y at 3d truncated toward zero", 1825, TavlinTimeframe::ThreeDays(), 608},
        {"1M at 8h just above the floor", 30, TavlinTimeframe::EightHours(), 90},
        {"1Y at 2d truncated to the floor's side", 365, TavlinTimeframe::TwoDays(), 182},
        {"an unknown timeframe has no length", 30, TavlinTimeframe("7h"), 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChartRanges::CandlesForRange(c.RangeDays, c.Timeframe), c.Candles);
    }
}

TEST(ChartRangesTest, OnlyTheButtonsDaysAreRanges) {
    for (const auto& choice : ChartRanges::RangeChoices) {
        EXPECT_TRUE(ChartRanges::IsRangeChoice(choice.Days)) << choice.Label;
    }
    // -1 is valid input for CandlesForRange, yet it is not a choice. 29, 364, 366 and 1826 lie one
    // day off the 30, 365 and 1825 used above, so a nearest-match lookup would fail here.
    for (const int days : {-1, 1, 29, 45, 364, 366, 1826, 100000}) {
        EXPECT_FALSE(ChartRanges::IsRangeChoice(days)) << days;
    }
    ASSERT_EQ(ChartRanges::RangeChoices.size(), 6u);
    EXPECT_EQ(ChartRanges::RangeChoices.front().Label, "1M");
    EXPECT_EQ(ChartRanges::RangeChoices.back().Label, "All");
    EXPECT_EQ(ChartRanges::RangeChoices.back().Days, 0);
}

}  // namespace
}  // namespace tavlin::testing
