// The sort of the research tables: one value per metric column, a stable order, NaN lowest, an
// infinite profit factor above every finite one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "api_contracts/research/results/OptimizationRowDto.h"
#include "desktop/Views/MainWindow/features/research/MetricSort.h"

namespace tavlin {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

OptimizationRowDto Row(int id, double value) {
    OptimizationRowDto row;
    row.TotalTrades = id;  // the row's identity in these tests
    row.TotalReturn = value;
    row.SharpeRatio = value;
    row.SortinoRatio = value;
    row.CalmarRatio = value;
    row.ProfitFactor = value;
    row.MaxDrawdown = value;
    row.AlphaVsBenchmark = value;
    return row;
}

std::vector<int> Ids(const std::vector<const OptimizationRowDto*>& sorted) {
    std::vector<int> ids;
    for (const OptimizationRowDto* row : sorted) ids.push_back(row->TotalTrades);
    return ids;
}

TEST(MetricSortTest, EachColumnReadsItsOwnMetric) {
    OptimizationRowDto row;
    row.TotalReturn = 0.1;
    row.SharpeRatio = 1.1;
    row.SortinoRatio = 2.1;
    row.CalmarRatio = 3.1;
    row.ProfitFactor = 4.1;
    row.MaxDrawdown = 0.5;
    row.AlphaVsBenchmark = -0.2;
    const std::pair<const char*, double> expected[] = {{"return", 0.1}, {"sharpe", 1.1}, {"sortino", 2.1},
                                                       {"calmar", 3.1}, {"pf", 4.1},     {"maxdd", 0.5},
                                                       {"alpha", -0.2}, {"trades", 0},   {"", 0}};
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_DOUBLE_EQ(MetricSort::MetricSelector(key)(row), value);
    }
    // One selector per key, made once.
    EXPECT_EQ(&MetricSort::MetricSelector("sharpe"), &MetricSort::MetricSelector("sharpe"));
    row.ProfitFactor = kInf;
    EXPECT_DOUBLE_EQ(MetricSort::MetricSelector("pf")(row), 1e9);
    row.ProfitFactor = -kInf;
    EXPECT_EQ(MetricSort::MetricSelector("pf")(row), -kInf);
}

TEST(MetricSortTest, TheOrderIsStableWithNaNLowestAndInfinityOnTop) {
    const std::vector<OptimizationRowDto> rows{Row(1, 2),    Row(2, kNaN), Row(3, 5),     Row(4, 2),
                                               Row(5, kInf), Row(6, kNaN), Row(7, -kInf), Row(8, 5)};
    struct Case {
        const char* key;
        bool descending;
        std::vector<int> ids;
    };
    const Case cases[] = {
        // Equal values keep the server's order both ways; NaN last when descending, first when ascending.
        {"return", true, {5, 3, 8, 1, 4, 7, 2, 6}},
        {"return", false, {2, 6, 7, 1, 4, 3, 8, 5}},
        // An infinite profit factor counts as 1e9, so above every row here.
        {"pf", true, {5, 3, 8, 1, 4, 7, 2, 6}},
        // An unknown column leaves the order as it was.
        {"nothing", true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"nothing", false, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.descending ? " descending" : " ascending"));
        EXPECT_EQ(Ids(MetricSort::Sorted(rows, c.key, c.descending)), c.ids);
    }
    // A profit factor of 2e9 stands above the infinite one's 1e9.
    const std::vector<OptimizationRowDto> pf{Row(1, kInf), Row(2, 2e9), Row(3, 5)};
    EXPECT_EQ(Ids(MetricSort::Sorted(pf, "pf", true)), (std::vector<int>{2, 1, 3}));
}

TEST(MetricSortTest, ManyNaNsNeverBreakTheOrder) {
    // A comparison that is not a strict weak order would scramble or crash the sort on many NaNs.
    std::vector<OptimizationRowDto> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back(Row(i, i % 3 == 0 ? kNaN : static_cast<double>(i % 17)));
    const auto sorted = MetricSort::Sorted(rows, "sharpe", true);
    ASSERT_EQ(sorted.size(), rows.size());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_FALSE(MetricSort::Lower(sorted[i - 1]->SharpeRatio, sorted[i]->SharpeRatio)) << i;
        if (sorted[i - 1]->SharpeRatio == sorted[i]->SharpeRatio ||
            (std::isnan(sorted[i - 1]->SharpeRatio) && std::isnan(sorted[i]->SharpeRatio))) {
            EXPECT_LT(sorted[i - 1]->TotalTrades, sorted[i]->TotalTrades) << i;
        }
    }
}

}  // namespace
}  // namespace tavlin
