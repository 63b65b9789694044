#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// The side of every position a strategy opens.
enum class TradeDirection { Long = 0, Short = 1 };

template <>
struct EnumInfo<TradeDirection> {
    static constexpr std::string_view Name = "TradeDirection";
    static constexpr std::pair<TradeDirection, std::string_view> Members[] = {
        {TradeDirection::Long, "Long"},
        {TradeDirection::Short, "Short"},
    };
};

}  // namespace tavlin
