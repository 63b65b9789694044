#pragma once

#include <array>
#include <string_view>

#include "api_contracts/research/requests/OptimizationTarget.h"

namespace tavlin {

// The strategy parameters a sweep can vary, in the order of the sweep grid, with their defaults.
struct SweepParameter {
    std::string_view Key;
    std::string_view Label;
    std::string_view Unit;
    double Min;
    double Max;
    double Step;
    bool OnAtStart;
};

inline constexpr std::array<SweepParameter, 2> SweepParameters{{
    {"StopLossPct", "Stop-Loss", "%", 1, 20, 1, true},
    {"TakeProfitPct", "Take-Profit", "%", 1, 50, 2, false},
}};

// The objectives of the sweep and the walk-forward, in the order of the objective dropdown.
struct SweepObjective {
    std::string_view Label;
    OptimizationTarget Target;
};

inline constexpr std::array<SweepObjective, 7> SweepObjectives{{
    {"Return", OptimizationTarget::TotalReturn},
    {"Sharpe", OptimizationTarget::SharpeRatio},
    {"Sortino", OptimizationTarget::SortinoRatio},
    {"Calmar", OptimizationTarget::CalmarRatio},
    {"Profit Factor", OptimizationTarget::ProfitFactor},
    {"Max DD", OptimizationTarget::MaxDrawdown},
    {"Alpha", OptimizationTarget::AlphaVsBenchmark},
}};

}  // namespace tavlin
