#pragma once

#include <cstdint>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/requests/ResearchWindowRequest.h"

namespace tavlin {

// Request of a "robustness" job.
class RobustnessJobRequest : public ResearchWindowRequest {
public:
    std::int32_t Offsets = 12;  // number of different start points
};

TAVLIN_API_JSON_CONTRACT(RobustnessJobRequest, "RobustnessJobRequest");

}  // namespace tavlin
