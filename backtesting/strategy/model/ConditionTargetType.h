/*
 * Defines the kinds of comparison target and pairs each value with its text through an EnumInfo
 * specialisation.
 */
#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// The kind of target a comparison condition tests against.
enum class ConditionTargetType { Value = 0, Indicator = 1, EntryPrice = 2 };

template <>
struct EnumInfo<ConditionTargetType> {
    static constexpr std::string_view Name = "ConditionTargetType";
    // A new enumerator needs its own pair here, since nothing derives this list from the enum.
    static constexpr std::pair<ConditionTargetType, std::string_view> Members[] = {
        {ConditionTargetType::Value, "Value"},
        {ConditionTargetType::Indicator, "Indicator"},
        {ConditionTargetType::EntryPrice, "EntryPrice"},
    };
};

}  // namespace tavlin
