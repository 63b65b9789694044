/*
 * Turns a trade count and five statistics into a whole score and the rows that explain it.
 * DetailFor takes the figures from a result and passes them to Detail, which caps each one, blends
 * them by weight, scales the blend by sample size and rounds only at the end. The rows are built
 * from the same capped values and weights as the score. No state is kept between calls.
 */
#include "backtesting/engine/score/TavlinScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/score/LocaleNumberText.h"

namespace tavlin {

namespace {

// From this count on the sample factor is 1; below it the factor is a square root, so 15 trades
// keep about 0.71 of the blend.
constexpr int FullSampleTrades = 30;

// Nearest whole number with halves to the even neighbour; NaN gives 0 and the int range saturates.
int RoundHalfToEven(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::floor(value);
    const double rest = value - rounded;
    // 2.5 stays 2 and 3.5 becomes 4; floor also makes this hold below zero, where -2.5 starts from
    // -3 and becomes -2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined; infinities end here too.
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

std::string Weight(double weight) { return "\u00D7 " + LocaleNumberText::Fixed(weight, 2); }

}  // namespace

double TavlinScore::Normalize(double value, double cap) {
    if (std::isnan(value)) return 0.0;
    if (std::isinf(value)) return value > 0 ? 1.0 : 0.0;
    const double q = value / cap;
    if (q < 0) return 0.0;
    if (q > 1) return 1.0;
    return q;
}

std::pair<int, ScoreBreakdown> TavlinScore::Detail(int trades, double sharpe, double sortino, double calmar,
                                                   double maxDrawdown, double profitFactor) {
    struct Component {
        const char* label;
        std::string value;
        double capped;
        double weight;
    };
    const double drawdown = std::abs(maxDrawdown);
    // The weights add up to 1, so the blend stays within 0..1. A drawdown of 0.2 earns 0.6 and one
    // of 0.5 or more earns 0; a profit factor of 1 earns 0 and one of 3 earns 1.
    const std::array<Component, 5> components{{
        {"Sharpe", LocaleNumberText::Fixed(sharpe, 2), Normalize(sharpe, 2.5), 0.28},
        {"Sortino", LocaleNumberText::Fixed(sortino, 2), Normalize(sortino, 3.5), 0.22},
        {"Calmar", LocaleNumberText::Fixed(calmar, 2), Normalize(calmar, 3), 0.18},
        // A NaN drawdown stays NaN through the clamp and so voids the whole score.
        {"Max drawdown", LocaleNumberText::Percent(drawdown, 1), std::clamp(1 - 2 * drawdown, 0.0, 1.0), 0.17},
        {"Profit factor", LocaleNumberText::Fixed(profitFactor, 2), Normalize(profitFactor - 1, 2), 0.15},
    }};

    double blend = 0;
    for (const Component& component : components) blend += component.weight * component.capped;
    // A negative count has no square root: NaN, and the score falls to 0.
    const double sample = std::clamp(std::sqrt(static_cast<double>(trades) / FullSampleTrades), 0.0, 1.0);
    // A blend of 0.6 over 15 trades gives 0.6 * 100 * 0.707, shown as 42.
    const double raw = std::clamp(blend * 100 * sample, 0.0, 100.0);

    ScoreBreakdown breakdown;
    breakdown.Header =
        "Tavlin Score \u2014 a heuristic triage aid, not a verdict.\nRisk-adjusted blend, scaled by sample size.";
    for (const Component& component : components) {
        breakdown.Rows.push_back({component.label, component.value,
                                  std::to_string(RoundHalfToEven(component.capped * 100)) + "/100",
                                  Weight(component.weight)});
    }
    // The weight cell of this row holds the factor applied to the whole blend, not a share of it.
    breakdown.Rows.push_back(
        {"Trades", std::to_string(trades), "", Weight(sample) + (trades < FullSampleTrades ? " (low)" : "")});
    return {RoundHalfToEven(raw), std::move(breakdown)};
}

std::pair<int, ScoreBreakdown> TavlinScore::DetailFor(const BacktestResult& result) {
    return Detail(static_cast<int>(result.Trades().size()), result.SharpeRatio(), result.SortinoRatio(),
                  result.CalmarRatio(), result.MaxDrawdown(), result.ProfitFactor());
}

}  // namespace tavlin
