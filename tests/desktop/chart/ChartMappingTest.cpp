/*
 * Checks the mapping between prices and y, and between times, slot indices and x, in both
 * directions and past the ends of the data. The mapping cases hand a slot list, sometimes an empty
 * one, to Linear, whose round numbers let the expected positions be worked out by hand. The
 * nearest-candle search and the spacing helpers are free functions over slot lists and need no
 * mapping; the search is also compared with a plain scan over random lists.
 */
#include "desktop/chart/ChartMapping.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/chart/ChartSlotList.h"

namespace tavlin::testing {
namespace {

DateTime Day(int i) { return DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerDay); }
// The hours count forward from midnight even on a negative day: Hours(-1, 12) is noon of 31
// December 2023. The cast drops any fraction of a tick.
DateTime Hours(int day, double hours) {
    return Day(day).AddTicks(static_cast<std::int64_t>(hours * TimeSpan::TicksPerHour));
}

ChartCandle At(DateTime t, double o, double h, double l, double c) { return ChartCandle{o, h, l, c, 1, t}; }

// One unit of price is 5 pixels, with 100 at y 512 and 200 at y 12. StartIndex is not 0, so that
// code forgetting it fails the x checks.
ChartMapping Linear(const std::vector<ChartCandle>& slotList) {
    ChartMapping m;
    m.Lo = 100;
    m.Hi = 200;
    m.PlotBottom = 512;
    m.PlotHeight = 500;
    m.SlotWidth = 10;
    m.StartIndex = 2;
    m.Slots = slotList;
    return m;
}

// Prices outside Lo to Hi are not clamped: 250 lies half a range above 200 and lands 250 pixels
// above y 12. On the log scale the middle is the geometric mean, about 141.42, not 150.
TEST(ChartMappingTest, PricesMapBothWays) {
    struct Case {
        bool log;
        double price;
        double y;
    };
    const Case cases[] = {
        {false, 100, 512},
        {false, 200, 12},
        {false, 150, 262},
        {false, 250, -238},
        {true, 100, 512},
        {true, 200, 12},
        {true, std::sqrt(100.0 * 200), 262},
    };
    const std::vector<ChartCandle> none;
    for (const Case& c : cases) {
        ChartMapping m = Linear(none);
        m.Log = c.log;
        EXPECT_NEAR(m.PriceToY(c.price), c.y, 1e-9) << c.price << (c.log ? " log" : "");
        EXPECT_NEAR(m.YToPrice(c.y), c.price, 1e-9) << c.y << (c.log ? " log" : "");
    }
}

// A flat range would divide by zero, and a logarithm has no finite value at 0 or below, so both
// need a guard in the mapping.
TEST(ChartMappingTest, DegenerateRangesStayFinite) {
    const std::vector<ChartCandle> none;
    ChartMapping flat = Linear(none);
    flat.Hi = flat.Lo;
    EXPECT_TRUE(std::isfinite(flat.PriceToY(100)));
    EXPECT_DOUBLE_EQ(flat.YToPrice(300), 100);
    ChartMapping log = Linear(none);
    log.Log = true;
    log.Lo = 0;
    EXPECT_TRUE(std::isfinite(log.PriceToY(-5)));
    EXPECT_TRUE(std::isfinite(log.PriceToY(0)));
}

TEST(ChartMappingTest, TimesMapToFractionalSlots) {
    // Daily slots with a gap slot at index 2 (it keeps its time).
    std::vector<ChartCandle> slotList = {At(Day(0), 1, 1, 1, 1), At(Day(1), 1, 1, 1, 1), ChartCandle::Empty(Day(2)),
                                         At(Day(3), 1, 1, 1, 1), At(Day(5), 1, 1, 1, 1)};
    const ChartMapping m = Linear(slotList);
    struct Case {
        DateTime t;
        double index;
    };
    // Between slots the index follows the time: day 4 is halfway from day 3 to day 5, hence 3.5.
    // Past an end the spacing there carries on, one day before day 0 and two after day 5, so day 9
    // is 4 + 4 / 2 = 6.
    const Case cases[] = {
        {Day(0), 0}, {Hours(0, 12), 0.5}, {Day(2), 2}, {Hours(2, 6), 2.25}, {Day(4), 3.5},
        {Day(5), 4}, {Day(7), 5},         {Day(9), 6}, {Day(-1), -1},       {Hours(-1, 12), -0.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(m.TimeToIndex(c.t), c.index, 1e-9) << c.t.ToRoundTripString();
        EXPECT_NEAR(m.TimeToX(c.t), 10 + (c.index - 2) * 10 + 5, 1e-9);
    }
    // x back to time: the halfway x between slots 0 and 1 is noon of the first day.
    EXPECT_EQ(m.XToTime(m.IndexToX(0.5)), Hours(0, 12));
    EXPECT_EQ(m.XToTime(m.IndexToX(-2)), Day(-2));
    EXPECT_EQ(m.XToTime(m.IndexToX(6)), Day(9));  // last spacing is two days
    EXPECT_EQ(m.XToTime(m.IndexToX(3.5)), Day(4));
    // The data reaches half a slot beyond each end, bound included: noon of day -1 is index -0.5
    // and day 6 is index 4.5, while day 7 is already index 5.
    EXPECT_TRUE(m.IsTimeInData(Hours(-1, 12)));
    EXPECT_FALSE(m.IsTimeInData(Hours(-1, 11)));
    EXPECT_TRUE(m.IsTimeInData(Day(6)));
    EXPECT_FALSE(m.IsTimeInData(Day(7)));
}

// One slot has no spacing to extend, so times on either side map to index 0 and a far-off x gives
// the slot's own time.
TEST(ChartMappingTest, SingleAndNoSlots) {
    const std::vector<ChartCandle> one = {At(Day(3), 1, 1, 1, 1)};
    const ChartMapping m = Linear(one);
    EXPECT_EQ(m.TimeToIndex(Day(0)), 0);
    EXPECT_EQ(m.TimeToIndex(Day(30)), 0);
    EXPECT_EQ(m.XToTime(-1e9), Day(3));
    const std::vector<ChartCandle> none;
    const ChartMapping empty = Linear(none);
    EXPECT_EQ(empty.TimeToIndex(Day(3)), 0);
    EXPECT_EQ(empty.XToTime(50), DateTime::MinValue());
    EXPECT_FALSE(empty.IsTimeInData(Day(3)));
}

// Ticks this far out don't fit in 64 bits, and converting such a double to an integer is undefined
// in C++, so the limit must come before the cast. NaN compares false with both bounds and needs
// its own answer.
TEST(ChartMappingTest, ExtremePositionsStayInsideTheCalendar) {
    const std::vector<ChartCandle> slotList = {At(Day(0), 1, 1, 1, 1), At(Day(1), 1, 1, 1, 1)};
    const ChartMapping m = Linear(slotList);
    EXPECT_EQ(m.XToTime(-1e300), DateTime::MinValue());
    EXPECT_EQ(m.XToTime(1e300), DateTime::MaxValue());
    EXPECT_EQ(m.XToTime(std::nan("")), Day(0));
}

TEST(ChartMappingTest, NearestCandleSkipsGapsAndPrefersTheEarlierOnATie) {
    const std::vector<ChartCandle> slotList = {At(Day(0), 1, 1, 1, 1),     ChartCandle::Empty(Day(1)),
                                               At(Day(2), 1, 1, 1, 1),     ChartCandle::Empty(Day(3)),
                                               ChartCandle::Empty(Day(4)), At(Day(5), 1, 1, 1, 1)};
    struct Case {
        DateTime t;
        int index;
    };
    // Day 1 is a day from both index 0 and index 2, so the earlier wins; an hour later index 2 is
    // 23 hours away against 25. Noon of day 3 ties again at 36 hours.
    const Case cases[] = {{Day(-10), 0}, {Day(1), 0}, {Hours(1, 1), 2}, {Hours(3, 12), 2}, {Day(4), 5}, {Day(9), 5}};
    for (const Case& c : cases) EXPECT_EQ(NearestCandleIndex(slotList, c.t), c.index) << c.t.ToRoundTripString();
    const std::vector<ChartCandle> gaps = {ChartCandle::Empty(Day(0)), ChartCandle::Empty(Day(1))};
    EXPECT_EQ(NearestCandleIndex(gaps, Day(0)), -1);
}

TEST(ChartMappingTest, NearestCandleAgreesWithAFullScan) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<ChartCandle> slotList;
        int day = 0;
        const int n = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < n; ++i) {
            day += static_cast<int>(random() % 3);  // repeated times too
            slotList.push_back(random() % 3 == 0 ? ChartCandle::Empty(Day(day)) : At(Day(day), 1, 1, 1, 1));
        }
        // t runs from a day before day 0 to almost three days past the last slot. The cast comes
        // before the subtraction, since random() is unsigned and 0 - 24 would wrap.
        const DateTime t = Hours(0, static_cast<double>(random() % (24 * (day + 4))) - 24);
        int expected = -1;
        std::int64_t best = 0;
        for (int i = 0; i < n; ++i) {
            if (slotList[static_cast<std::size_t>(i)].IsEmpty()) continue;
            const std::int64_t d = std::abs(slotList[static_cast<std::size_t>(i)].T.Ticks() - t.Ticks());
            // The strict comparison keeps the lowest index on a tie, also among slots sharing one
            // time.
            if (expected < 0 || d < best) {
                expected = i;
                best = d;
            }
        }
        ASSERT_EQ(NearestCandleIndex(slotList, t), expected) << "round " << round;
    }
}

TEST(ChartMappingTest, MagnetSnapsToTheNearestPriceInCloseOpenHighLowOrder) {
    const std::vector<ChartCandle> slotList = {At(Day(0), 100, 120, 90, 110), At(Day(1), 110, 130, 100, 110)};
    ChartMapping m = Linear(slotList);
    m.StartIndex = 0;
    struct Case {
        double price;
        double snapped;
    };
    // Slot 1: close 110 and open 110 tie, the close stays; high 130, low 100.
    const Case cases[] = {{131, 130}, {112, 110}, {104, 100}, {105.5, 110}, {121, 130}};
    // Index 1.2 belongs to slot 1. 105.5 is 4.5 from the close and 5.5 from the low, giving 110;
    // 121 is 9 from the high and 11 from the close, giving 130.
    for (const Case& c : cases) {
        const ChartDataPoint p = m.DataPointAt(m.IndexToX(1.2), m.PriceToY(c.price), true);
        EXPECT_EQ(p.Time, Day(1));
        EXPECT_NEAR(p.Price, c.snapped, 1e-9) << c.price;
    }
    const ChartDataPoint free = m.DataPointAt(m.IndexToX(1.2), m.PriceToY(131), false);
    EXPECT_NEAR(free.Price, 131, 1e-9);
    EXPECT_EQ(free.Time, Hours(1, 24 * 0.2));
    // Beyond half a slot past the data the anchor stays where the pointer is.
    const ChartDataPoint outside = m.DataPointAt(m.IndexToX(1.7), m.PriceToY(131), true);
    EXPECT_NEAR(outside.Price, 131, 1e-9);

    // Price 92 is nearest to slot 0's low of 90. Both lie below the plot, at y 552 and 562, and
    // still snap.
    const QPointF snapped = m.SnapToCandle(m.IndexToX(0.3), m.PriceToY(92));
    EXPECT_DOUBLE_EQ(snapped.x(), m.IndexToX(0));
    EXPECT_DOUBLE_EQ(snapped.y(), m.PriceToY(90));
    const QPointF unsnapped = m.SnapToCandle(m.IndexToX(-2), 40);
    EXPECT_DOUBLE_EQ(unsnapped.y(), 40);
}

// The ends are measured separately because slots may be unevenly spaced; a single slot has no
// neighbour and gives 0.
TEST(ChartMappingTest, SpacingOfFirstAndLastSlots) {
    const std::vector<ChartCandle> slotList = {At(Day(0), 1, 1, 1, 1), At(Day(1), 1, 1, 1, 1), At(Day(4), 1, 1, 1, 1)};
    EXPECT_EQ(FirstSpacingSeconds(slotList), 86400);
    EXPECT_EQ(LastSpacingSeconds(slotList), 3 * 86400);
    EXPECT_EQ(FirstSpacingSeconds(std::span(slotList).first(1)), 0);
}

}  // namespace
}  // namespace tavlin::testing
