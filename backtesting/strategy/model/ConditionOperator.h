/*
 * Defines the tests a condition can apply and, through EnumInfo, the name that goes with each
 * value. The first five operators compare the source with a target, while the last three read the
 * source alone. A new operator needs an entry in Members too.
 */
#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// The test a condition applies to its source series.
enum class ConditionOperator {
    GreaterThan = 0,
    LessThan = 1,
    IsEqualTo = 2,
    CrossesAbove = 3,
    CrossesBelow = 4,
    Rising = 5,
    Falling = 6,
    // Holds where the source value is above 0.5.
    Fires = 7
};

template <>
struct EnumInfo<ConditionOperator> {
    static constexpr std::string_view Name = "ConditionOperator";
    static constexpr std::pair<ConditionOperator, std::string_view> Members[] = {
        {ConditionOperator::GreaterThan, "GreaterThan"},   {ConditionOperator::LessThan, "LessThan"},
        {ConditionOperator::IsEqualTo, "IsEqualTo"},       {ConditionOperator::CrossesAbove, "CrossesAbove"},
        {ConditionOperator::CrossesBelow, "CrossesBelow"}, {ConditionOperator::Rising, "Rising"},
        {ConditionOperator::Falling, "Falling"},           {ConditionOperator::Fires, "Fires"},
    };
};

}  // namespace tavlin
