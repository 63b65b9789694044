/*
 * Defines the states of a run and, through an EnumInfo specialization, a compile-time table that
 * pairs each state with its text.
 */
#pragma once

#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

// Where a discovery run stands.
enum class DiscoveryRunState { Idle = 0, Running = 1, Completed = 2, Failed = 3, Canceled = 4 };

template <>
struct EnumInfo<DiscoveryRunState> {
    static constexpr std::string_view Name = "DiscoveryRunState";
    // Written by hand: a new enumerator needs its own pair here to have a name.
    static constexpr std::pair<DiscoveryRunState, std::string_view> Members[] = {
        {DiscoveryRunState::Idle, "Idle"},           {DiscoveryRunState::Running, "Running"},
        {DiscoveryRunState::Completed, "Completed"}, {DiscoveryRunState::Failed, "Failed"},
        {DiscoveryRunState::Canceled, "Canceled"},
    };
};

}  // namespace tavlin
