#pragma once

#include <span>
#include <string>
#include <string_view>

#include "backtesting/strategy/model/ConditionOperator.h"

namespace tavlin {

// The operator names the strategy builder shows and accepts back, and the operator sets it offers.
struct ConditionOperatorExtensions {
    // "Crosses Above" and so on; the decimal number for a value outside the enum.
    static std::string ToDisplayName(ConditionOperator op);
    // Exact, case-sensitive match; ArgumentError "Unknown operator display string '<text>'" otherwise.
    static ConditionOperator FromDisplayName(std::string_view text);

    static std::span<const ConditionOperator> LineOperators();
    static std::span<const ConditionOperator> OscillatorOperators();
    static std::span<const ConditionOperator> AllComparisons();
    static std::span<const ConditionOperator> LevelOperators();
    static std::span<const ConditionOperator> SignalOperators();
};

}  // namespace tavlin
