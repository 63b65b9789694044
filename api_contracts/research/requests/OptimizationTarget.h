#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// The objective by which the server ranks outcomes. It travels only as its member name, in
// ResearchWindowRequest::Target; the numbers never leave the program.
enum class OptimizationTarget {
    TotalReturn = 0,
    SharpeRatio = 1,
    SortinoRatio = 2,
    CalmarRatio = 3,
    ProfitFactor = 4,
    MaxDrawdown = 5,
    AlphaVsBenchmark = 6,
};

template <>
struct EnumInfo<OptimizationTarget> {
    static constexpr std::string_view Name = "OptimizationTarget";
    static constexpr std::pair<OptimizationTarget, std::string_view> Members[] = {
        {OptimizationTarget::TotalReturn, "TotalReturn"},           {OptimizationTarget::SharpeRatio, "SharpeRatio"},
        {OptimizationTarget::SortinoRatio, "SortinoRatio"},         {OptimizationTarget::CalmarRatio, "CalmarRatio"},
        {OptimizationTarget::ProfitFactor, "ProfitFactor"},         {OptimizationTarget::MaxDrawdown, "MaxDrawdown"},
        {OptimizationTarget::AlphaVsBenchmark, "AlphaVsBenchmark"},
    };
};

}  // namespace tavlin
