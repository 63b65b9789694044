/*
 * Tests a list that joins a shared vector of times with a shared vector of optional values and
 * hands them out as points. It is built both from the two vectors and from ready-made points, and
 * equality goes by content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "backtesting/engine/results/SeriesPointList.h"

namespace tavlin {
namespace {

DateTime Hour(int n) { return DateTime::Utc(2024, 1, 1, n); }

TEST(SeriesPointListTest, PairsValuesWithTimesUpToTheShorterList) {
    const auto times = std::make_shared<const std::vector<DateTime>>(std::vector<DateTime>{Hour(0), Hour(1), Hour(2)});
    const auto values = std::make_shared<const SeriesPointList::Values>(SeriesPointList::Values{1.0, std::nullopt});
    // Three times meet two values, so the list ends after two points and Hour(2) is dropped.
    const SeriesPointList list(times, values);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (IndicatorSeriesPoint{Hour(0), 1.0}));
    EXPECT_EQ(list[1], (IndicatorSeriesPoint{Hour(1), std::nullopt}));
    const std::vector<IndicatorSeriesPoint> copied(list.begin(), list.end());
    EXPECT_EQ(copied.size(), 2u);
    EXPECT_EQ(SeriesPointList(copied), list);
    EXPECT_EQ(list.end() - list.begin(), 2);
    EXPECT_TRUE(SeriesPointList().empty());
    EXPECT_TRUE(SeriesPointList().Times().empty());
}

TEST(SeriesPointListTest, EqualityComparesPointsWithNaNEqualToNaN) {
    const std::vector<IndicatorSeriesPoint> points{{Hour(0), std::nan("")}, {Hour(1), 2.0}};
    EXPECT_EQ(SeriesPointList(points), SeriesPointList(points));
    std::vector<IndicatorSeriesPoint> other = points;
    other[1].Value = std::nullopt;
    EXPECT_NE(SeriesPointList(points), SeriesPointList(other));
    // The shorter list now matches the start of the longer one, so the length must count in
    // equality too.
    other.pop_back();
    EXPECT_NE(SeriesPointList(points), SeriesPointList(other));
}

}  // namespace
}  // namespace tavlin
