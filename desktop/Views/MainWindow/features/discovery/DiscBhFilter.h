#pragma once

#include "discovery_contracts/records/DiscoveryResultDto.h"

namespace tavlin {

// The buy-and-hold filter of the discovery list and table: every strategy, those whose return beats
// buy and hold's, or those whose Sharpe ratio beats buy and hold's.
enum class DiscBhFilter { Off = 0, Return = 1, RiskAdjusted = 2 };

// Strict: a tie does not pass. Off, and any other value, passes everything.
bool PassesBhFilter(const DiscoveryResultDto& result, DiscBhFilter filter);

}  // namespace tavlin
