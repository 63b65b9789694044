/*
 * Ranks sweep rows by one chosen metric. Parse accepts only the names of OptimizationTarget,
 * Figure maps the chosen name to a number where larger is better, and Above and Best compare rows
 * by that number alone.
 */
#include "devserver/research/SweepObjective.h"

#include <cmath>

#include "api_contracts/research/requests/OptimizationTarget.h"

namespace tavlin::devserver {

std::optional<SweepObjective> SweepObjective::Parse(const std::string& target) {
    for (const auto& [value, name] : EnumInfo<OptimizationTarget>::Members) {
        if (name == target) return SweepObjective(target);
    }
    return std::nullopt;
}

double SweepObjective::Figure(const IRankedMetrics& metrics) const {
    if (target_ == "SharpeRatio") return metrics.SharpeRatio;
    if (target_ == "SortinoRatio") return metrics.SortinoRatio;
    if (target_ == "CalmarRatio") return metrics.CalmarRatio;
    if (target_ == "ProfitFactor") return metrics.ProfitFactor;
    // Negated so that the smaller drawdown wins the same comparison: 0.1 becomes -0.1, which beats
    // -0.3.
    if (target_ == "MaxDrawdown") return -metrics.MaxDrawdown;
    if (target_ == "AlphaVsBenchmark") return metrics.AlphaVsBenchmark;
    return metrics.TotalReturn;
}

bool SweepObjective::Above(const IRankedMetrics& a, const IRankedMetrics& b) const {
    const double x = Figure(a);
    const double y = Figure(b);
    // A NaN never ranks above anything, not even another NaN, so Best keeps the earlier row.
    if (std::isnan(x)) return false;
    return std::isnan(y) || x > y;
}

std::size_t SweepObjective::Best(const std::vector<OptimizationRowDto>& rows) const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (Above(rows[i], rows[best])) best = i;
    }
    return best;
}

}  // namespace tavlin::devserver
