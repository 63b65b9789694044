/*
 * Holds the rows of a condition search with a candle count; Rows starts as an empty list, which
 * differs from holding no list.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/ConditionSearchRowDto.h"

namespace tavlin {

// Result of a "condition-search" job.
class ConditionSearchJobResult {
public:
    std::optional<std::vector<ConditionSearchRowDto>> Rows = std::vector<ConditionSearchRowDto>();
    std::int32_t CandleCount = 0;
};

TAVLIN_API_JSON_CONTRACT(ConditionSearchJobResult, "ConditionSearchJobResult");

}  // namespace tavlin
