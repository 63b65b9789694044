#pragma once

#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/requests/OptimizationParameterDto.h"
#include "api_contracts/research/requests/ResearchWindowRequest.h"

namespace tavlin {

// Request of an "optimization" job: the strategy runs once for every combination of the swept values.
class OptimizationJobRequest : public ResearchWindowRequest {
public:
    std::optional<std::vector<OptimizationParameterDto>> Parameters = std::vector<OptimizationParameterDto>();
};

TAVLIN_API_JSON_CONTRACT(OptimizationJobRequest, "OptimizationJobRequest");

}  // namespace tavlin
