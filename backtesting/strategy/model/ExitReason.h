/*
 * Numbers the closing reasons and lists their names as compile-time data in an EnumInfo
 * specialisation.
 */
#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// Why a position closed.
enum class ExitReason { Condition = 0, StopLoss = 1, TakeProfit = 2 };

template <>
struct EnumInfo<ExitReason> {
    static constexpr std::string_view Name = "ExitReason";
    // The list is kept in step with the enum by hand.
    static constexpr std::pair<ExitReason, std::string_view> Members[] = {
        {ExitReason::Condition, "Condition"},
        {ExitReason::StopLoss, "StopLoss"},
        {ExitReason::TakeProfit, "TakeProfit"},
    };
};

}  // namespace tavlin
