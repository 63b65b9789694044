/*
 * Supplies the comparison and the per-column value readers on which the sorting template in the
 * header is built.
 */
#include "desktop/Views/MainWindow/features/research/MetricSort.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace tavlin {

// A plain "<" would make NaN equivalent to every number, which breaks the strict weak ordering
// std::stable_sort requires. Two NaNs count as equal here.
bool MetricSort::Lower(double a, double b) {
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    return a < b;
}

const MetricSort::Selector& MetricSort::MetricSelector(std::string_view key) {
    // The transparent comparison finds a string_view without building a string; static storage
    // keeps the returned reference valid.
    static const std::map<std::string, Selector, std::less<>> selectors{
        {"return", [](const IRankedMetrics& m) { return m.TotalReturn; }},
        {"sharpe", [](const IRankedMetrics& m) { return m.SharpeRatio; }},
        {"sortino", [](const IRankedMetrics& m) { return m.SortinoRatio; }},
        {"calmar", [](const IRankedMetrics& m) { return m.CalmarRatio; }},
        {"pf",
         [](const IRankedMetrics& m) {
             return m.ProfitFactor == std::numeric_limits<double>::infinity() ? InfiniteProfitFactor : m.ProfitFactor;
         }},
        {"maxdd", [](const IRankedMetrics& m) { return m.MaxDrawdown; }},
        {"alpha", [](const IRankedMetrics& m) { return m.AlphaVsBenchmark; }},
    };
    // Equal values for all rows make the stable sort leave them in their given order.
    static const Selector none = [](const IRankedMetrics&) { return 0.0; };
    const auto found = selectors.find(key);
    return found != selectors.end() ? found->second : none;
}

}  // namespace tavlin
