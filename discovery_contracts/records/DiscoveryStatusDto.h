/*
 * Carries a snapshot of a run as plain values; a default object reads as an idle run with no
 * evaluations done.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/DateTime.h"
#include "discovery_contracts/records/DiscoveryRunState.h"

namespace tavlin {

// Progress of the current or a named discovery run.
class DiscoveryStatusDto {
public:
    std::optional<std::string> RunId = std::string();
    DiscoveryRunState State = DiscoveryRunState::Idle;
    std::optional<std::string> Symbol = std::string();
    std::optional<std::string> Timeframe = std::string("1h");
    std::int32_t EvaluationsDone = 0;
    std::int32_t EvaluationsTotal = 0;
    std::int32_t BestScoreSoFar = 0;
    std::int32_t ResultCount = 0;
    // Starts absent, unlike RunId and Symbol, which start as present but empty strings.
    std::optional<std::string> Message;
    // Both times stay absent until someone sets them.
    std::optional<DateTime> StartedAtUtc;
    std::optional<DateTime> FinishedAtUtc;
};

}  // namespace tavlin
