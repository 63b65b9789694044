#pragma once

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/IRankedMetrics.h"

namespace tavlin {

// The figures of one research run.
class ResearchMetricsDto : public IRankedMetrics {};

TAVLIN_API_JSON_CONTRACT(ResearchMetricsDto, "ResearchMetricsDto");

}  // namespace tavlin
