#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// How much a found strategy depends on the candle it starts trading on.
enum class RobustnessVerdict { Insufficient = 0, Fragile = 1, Moderate = 2, Robust = 3 };

template <>
struct EnumInfo<RobustnessVerdict> {
    static constexpr std::string_view Name = "RobustnessVerdict";
    static constexpr std::pair<RobustnessVerdict, std::string_view> Members[] = {
        {RobustnessVerdict::Insufficient, "Insufficient"},
        {RobustnessVerdict::Fragile, "Fragile"},
        {RobustnessVerdict::Moderate, "Moderate"},
        {RobustnessVerdict::Robust, "Robust"},
    };
};

}  // namespace tavlin
