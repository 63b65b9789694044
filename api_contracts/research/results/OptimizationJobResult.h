/*
 * Pairs the rows of a parameter sweep with a candle count; a fresh result has an empty row list,
 * not an absent one.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/OptimizationRowDto.h"

namespace tavlin {

// Result of an "optimization" job.
class OptimizationJobResult {
public:
    std::optional<std::vector<OptimizationRowDto>> Rows = std::vector<OptimizationRowDto>();
    std::int32_t CandleCount = 0;
};

TAVLIN_API_JSON_CONTRACT(OptimizationJobResult, "OptimizationJobResult");

}  // namespace tavlin
