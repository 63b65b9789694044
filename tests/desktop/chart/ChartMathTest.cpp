/*
 * Checks the choice of a round step for a range and the reduction of a long series to fewer
 * points. The reduction is held first to its outer rules (ends kept, indices rising, exact count)
 * and then to a simpler version written here, which it must match index for index. Downsample is
 * checked only for turning those same indices into points.
 */
#include "desktop/chart/ChartMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

TEST(ChartMathTest, NiceStep) {
    struct Case {
        int target;
        double range;
        double step;
    };
    // The expected steps are range / target rounded up to 1, 2, 2.5 or 5 times a power of ten: 73
    // / 5 = 14.6 gives 20, and 10 / 3 gives 5. Unusable input gives 1, so a loop stepping by the
    // result still moves forward.
    const Case cases[] = {
        {4, 1000, 250}, {5, 73, 20}, {2, 0.003, 0.002}, {4, 100, 25}, {10, 10, 1},  {3, 10, 5},
        {7, 1, 0.2},    {4, 0, 1},   {4, -5, 1},        {0, 100, 1},  {-3, 100, 1}, {4, std::nan(""), 1},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ChartMath::NiceStep(c.target, c.range), c.step) << c.target << " " << c.range;
    }
    EXPECT_EQ(ChartMath::NiceStep(4, std::numeric_limits<double>::infinity()), 1);
}

TEST(ChartMathTest, LttbKeepsEverythingWhenNothingNeedsDropping) {
    std::vector<double> values(1000);
    std::iota(values.begin(), values.end(), 0.0);
    // Below 3 there is no room for a point between the two ends, and the answer is then the whole
    // series: target 2 returns 1000 indices, not 2.
    for (const int target : {1000, 1200, 2, 1, 0, -4}) {
        const std::vector<int> kept = ChartMath::LttbIndices(values, target);
        ASSERT_EQ(kept.size(), 1000u) << target;
        EXPECT_EQ(kept.front(), 0);
        EXPECT_EQ(kept.back(), 999);
    }
    EXPECT_TRUE(ChartMath::LttbIndices({}, 10).empty());
}

TEST(ChartMathTest, LttbReturnsTheTargetCountInOrder) {
    std::vector<double> values(1000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(static_cast<double>(i) / 30.0);
    for (const int target : {3, 100, 999}) {
        const std::vector<int> kept = ChartMath::LttbIndices(values, target);
        ASSERT_EQ(static_cast<int>(kept.size()), target);
        EXPECT_EQ(kept.front(), 0);
        EXPECT_EQ(kept.back(), 999);
        for (std::size_t i = 1; i < kept.size(); ++i) ASSERT_LT(kept[i - 1], kept[i]) << target;
    }
}

TEST(ChartMathTest, LttbKeepsASpikeAndTheEarlierOfEqualAreas) {
    std::vector<double> flat(100, 1.0);
    flat[37] = 50;
    const std::vector<int> spike = ChartMath::LttbIndices(flat, 10);
    EXPECT_NE(std::find(spike.begin(), spike.end(), 37), spike.end());

    // Everything flat: every area is 0, so each bucket keeps its first index.
    const std::vector<double> level(10, 3.0);
    // The eight inner points make two buckets, 1 to 4 and 5 to 8, between the fixed ends 0 and 9.
    const std::vector<int> kept = ChartMath::LttbIndices(level, 4);
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 5, 9}));
}

// The textbook reduction, bucket bounds by floor and the next bucket's mean added up point by point.
std::vector<int> TextbookLttb(const std::vector<double>& v, int target) {
    // Needs 3 <= target <= n; a target of 2 would divide by zero in w. The first and last points
    // stay outside the buckets and are added by themselves.
    const auto n = static_cast<int>(v.size());
    std::vector<int> kept{0};
    int a = 0;
    const double w = static_cast<double>(n - 2) / (target - 2);
    for (int i = 0; i < target - 2; ++i) {
        // j ends this bucket and starts the next, and e ends the next. With 10 points and target
        // 4, w is 4; the last bucket has j = 9 and e capped from 13 to 10, so its mean is the
        // final point alone.
        const int j = static_cast<int>(std::floor((i + 1) * w)) + 1;
        const int e = std::min(static_cast<int>(std::floor((i + 2) * w)) + 1, n);
        double sumX = 0;
        double sumY = 0;
        for (int m = j; m < e; ++m) {
            sumX += m;
            sumY += v[static_cast<std::size_t>(m)];
        }
        const double ax = sumX / std::max(e - j, 1);
        const double ay = sumY / std::max(e - j, 1);
        int best = static_cast<int>(std::floor(i * w)) + 1;
        // Starting below zero lets the first point win even with area 0.
        double bestArea = -1;
        for (int k = best; k < j && k < n; ++k) {
            // Twice the area of the triangle between the point kept last, k and the next bucket's
            // mean; the factor doesn't change which k wins.
            const double area = std::abs((v[static_cast<std::size_t>(k)] - v[static_cast<std::size_t>(a)]) * (a - ax) -
                                         (a - k) * (ay - v[static_cast<std::size_t>(a)]));
            if (area > bestArea) {
                bestArea = area;
                best = k;
            }
        }
        kept.push_back(best);
        a = best;
    }
    kept.push_back(n - 1);
    return kept;
}

// The reduction picks exactly the textbook's points, over buckets of one point and of many, whole and
// fractional bucket widths, and a series with plateaus and steps.
TEST(ChartMathTest, LttbPicksTheTextbookPointsTable) {
    struct Case {
        int N;
        int Target;
    };
    const Case cases[] = {{5, 3},      {10, 4},      {10, 9},      {101, 7},    {1000, 3},
                          {2000, 557}, {2000, 1999}, {4097, 1140}, {30000, 701}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.N << " to " << c.Target);
        std::vector<double> values;
        // Rounding to quarters makes ties likely and keeps the sums exact in a double, so adding
        // in another order gives the same mean.
        for (int i = 0; i < c.N; ++i) values.push_back(std::round(40 * std::sin(i / 13.0) + (i * 7919) % 37) / 4);
        EXPECT_EQ(ChartMath::LttbIndices(values, c.Target), TextbookLttb(values, c.Target));
    }
}

TEST(ChartMathTest, DownsampleMapsTheKeptIndices) {
    const std::vector<double> values = {1, 5, 2, 8, 3, 9, 0};
    const auto points = ChartMath::Downsample(
        values, 4, [](int i) { return i * 10.0; }, [](double v) { return -v; });
    // The textbook choice here is 0, 1, 5 and 6, which makes the points (0, -1), (10, -5), (50,
    // -9) and (60, 0).
    const std::vector<int> kept = ChartMath::LttbIndices(values, 4);
    ASSERT_EQ(points.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(points[i].x(), kept[i] * 10.0);
        EXPECT_EQ(points[i].y(), -values[static_cast<std::size_t>(kept[i])]);
    }
}

}  // namespace
}  // namespace tavlin::testing
