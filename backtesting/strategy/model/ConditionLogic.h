#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// How conditions combine within a group, or groups within a side.
enum class ConditionLogic { And = 0, Or = 1 };

template <>
struct EnumInfo<ConditionLogic> {
    static constexpr std::string_view Name = "ConditionLogic";
    static constexpr std::pair<ConditionLogic, std::string_view> Members[] = {
        {ConditionLogic::And, "And"},
        {ConditionLogic::Or, "Or"},
    };
};

}  // namespace tavlin
