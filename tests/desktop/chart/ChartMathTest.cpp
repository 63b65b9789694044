#include "desktop/chart/ChartMath.h"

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
    const std::vector<int> kept = ChartMath::LttbIndices(level, 4);
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 5, 9}));
}

TEST(ChartMathTest, DownsampleMapsTheKeptIndices) {
    const std::vector<double> values = {1, 5, 2, 8, 3, 9, 0};
    const auto points = ChartMath::Downsample(
        values, 4, [](int i) { return i * 10.0; }, [](double v) { return -v; });
    const std::vector<int> kept = ChartMath::LttbIndices(values, 4);
    ASSERT_EQ(points.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(points[i].x(), kept[i] * 10.0);
        EXPECT_EQ(points[i].y(), -values[static_cast<std::size_t>(kept[i])]);
    }
}

}  // namespace
}  // namespace tavlin::testing
