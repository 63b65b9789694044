#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the report that a feature was used.
class FeatureUsedRequest {
public:
    std::string Feature;  // "backtest", say
};

TAVLIN_API_JSON_CONTRACT(FeatureUsedRequest, "FeatureUsedRequest");

}  // namespace tavlin
