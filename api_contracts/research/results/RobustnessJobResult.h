#pragma once

#include <cstdint>
#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// Result of a "robustness" job: how much the outcome depends on the point where trading starts.
class RobustnessJobResult {
public:
    std::int32_t Score = 0;                // 0 to 100
    std::string Verdict = "Insufficient";  // "Robust", "Moderate", "Fragile" or "Insufficient"
    double MedianReturn = 0;
    double BestReturn = 0;
    double WorstReturn = 0;
    double PositiveFraction = 0;
    std::int32_t TradedCount = 0;
};

TAVLIN_API_JSON_CONTRACT(RobustnessJobResult, "RobustnessJobResult");

}  // namespace tavlin
