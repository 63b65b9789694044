#pragma once

#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/requests/ResearchStrategyDto.h"
#include "api_contracts/research/requests/ResearchWindowRequest.h"

namespace tavlin {

// Request of a "compare" job: saved strategies run over the window, with or without the edited one.
class CompareJobRequest : public ResearchWindowRequest {
public:
    bool IncludeCurrent = false;  // run the window's own strategy as the current entry
    std::optional<std::vector<ResearchStrategyDto>> Strategies = std::vector<ResearchStrategyDto>();
};

TAVLIN_API_JSON_CONTRACT(CompareJobRequest, "CompareJobRequest");

}  // namespace tavlin
