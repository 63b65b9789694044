/*
 * Carries a snapshot of the background worker as plain values; a default object reads as disabled,
 * with no targets.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/DateTime.h"

namespace tavlin {

// State of the discovery service's background worker.
class DiscoveryWorkerStatusDto {
public:
    bool Enabled = false;
    std::int32_t TargetCount = 0;
    // The optional members start absent, so no activity yet differs from an empty text.
    std::optional<std::string> Message;
    std::optional<DateTime> LastActivityUtc;
    std::optional<std::string> LastScannedPair;
    std::optional<std::string> NextDuePair;
    std::int32_t LeaderboardCount = 0;
};

}  // namespace tavlin
