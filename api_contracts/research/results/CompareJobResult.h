#pragma once

#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/CompareEntryDto.h"

namespace tavlin {

// Result of a "compare" job.
class CompareJobResult {
public:
    std::optional<CompareEntryDto> Current;  // nothing when the request left out the current strategy
    std::optional<std::vector<CompareEntryDto>> Entries = std::vector<CompareEntryDto>();
};

TAVLIN_API_JSON_CONTRACT(CompareJobResult, "CompareJobResult");

}  // namespace tavlin
