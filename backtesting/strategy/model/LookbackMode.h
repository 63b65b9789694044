#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// How a condition's lookback window is judged: held on any bar of it, or on all of them.
enum class LookbackMode { Any = 0, All = 1 };

template <>
struct EnumInfo<LookbackMode> {
    static constexpr std::string_view Name = "LookbackMode";
    static constexpr std::pair<LookbackMode, std::string_view> Members[] = {
        {LookbackMode::Any, "Any"},
        {LookbackMode::All, "All"},
    };
};

}  // namespace tavlin
