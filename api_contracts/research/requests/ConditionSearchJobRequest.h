#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/requests/ResearchWindowRequest.h"

namespace tavlin {

// Request of a "condition-search" job.
class ConditionSearchJobRequest : public ResearchWindowRequest {
public:
    std::string Slot = "Entry";  // the group the search fills, "Entry" or "Exit"; the other stays as it is
};

TAVLIN_API_JSON_CONTRACT(ConditionSearchJobRequest, "ConditionSearchJobRequest");

}  // namespace tavlin
