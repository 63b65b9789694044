#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "api_contracts/research/results/IRankedMetrics.h"

namespace tavlin {

// The seven metric columns of the sweep and condition-search tables (columns 2 to 8), the value each
// sorts by, and the table's stable sort.
class MetricSort {
public:
    using Selector = std::function<double(const IRankedMetrics&)>;

    struct Column {
        std::string_view Key;
        std::string_view Header;
    };
    static constexpr std::array<Column, 7> Columns{{{"return", "Return"},
                                                    {"sharpe", "Sharpe"},
                                                    {"sortino", "Sortino"},
                                                    {"calmar", "Calmar"},
                                                    {"pf", "PF"},
                                                    {"maxdd", "Max DD"},
                                                    {"alpha", "Alpha"}}};
    // What an infinite profit factor sorts as.
    static constexpr double InfiniteProfitFactor = 1e9;

    // The sort value of a column: the metric of its key ("pf" reads +infinity as 1e9), 0 for every row
    // under any other key. One selector per key, made once and shared.
    static const Selector& MetricSelector(std::string_view key);

    // The order of the rows sorted by the key, descending or ascending; rows of equal value keep their
    // order, and NaN counts lower than any number (last when descending, first when ascending).
    template <class TRow>
    static std::vector<const TRow*> Sorted(const std::vector<TRow>& rows, std::string_view key, bool descending) {
        const Selector& select = MetricSelector(key);
        std::vector<std::pair<double, const TRow*>> keyed;
        keyed.reserve(rows.size());
        for (const TRow& row : rows) keyed.emplace_back(select(row), &row);
        SortKeyed(keyed, descending);
        std::vector<const TRow*> sorted;
        sorted.reserve(keyed.size());
        for (const auto& entry : keyed) sorted.push_back(entry.second);
        return sorted;
    }

    // NaN-safe order: true when a sorts before b ascending.
    static bool Lower(double a, double b);

private:
    template <class T>
    static void SortKeyed(std::vector<std::pair<double, T>>& keyed, bool descending);
};

}  // namespace tavlin

#include <algorithm>

namespace tavlin {

template <class T>
void MetricSort::SortKeyed(std::vector<std::pair<double, T>>& keyed, bool descending) {
    if (descending) {
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return Lower(b.first, a.first); });
    } else {
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return Lower(a.first, b.first); });
    }
}

}  // namespace tavlin
