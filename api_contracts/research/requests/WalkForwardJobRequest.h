#pragma once

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"

namespace tavlin {

// Request of a "walk-forward" job: the sweep picks its winner on the first part of the window and the
// rest of the window tests it.
class WalkForwardJobRequest : public OptimizationJobRequest {
public:
    double TrainFraction = 0.7;  // share of the window's candles, from its start, used for training
};

TAVLIN_API_JSON_CONTRACT(WalkForwardJobRequest, "WalkForwardJobRequest");

}  // namespace tavlin
