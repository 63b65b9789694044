/*
 * Defines the three verdicts and the compile-time table that gives each its text.
 */
#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// The walk-forward verdict on a found strategy.
enum class WalkForwardVerdict { Pass = 0, Mixed = 1, Fail = 2 };

// Pass is the zero value, so a value-initialized verdict reads as Pass, not as undecided.
template <>
struct EnumInfo<WalkForwardVerdict> {
    static constexpr std::string_view Name = "WalkForwardVerdict";
    static constexpr std::pair<WalkForwardVerdict, std::string_view> Members[] = {
        {WalkForwardVerdict::Pass, "Pass"},
        {WalkForwardVerdict::Mixed, "Mixed"},
        {WalkForwardVerdict::Fail, "Fail"},
    };
};

}  // namespace tavlin
