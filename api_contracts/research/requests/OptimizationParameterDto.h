/*
 * Carries one swept parameter as a name, a range and a step, and gives the record and its list
 * their contract names.
 */
#pragma once

#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// One swept strategy parameter.
class OptimizationParameterDto {
public:
    std::string Name;  // "StopLossPct", "TakeProfitPct"
    double Min = 0;
    double Max = 0;
    double Step = 0;
};

TAVLIN_API_JSON_CONTRACT(OptimizationParameterDto, "OptimizationParameterDto");
TAVLIN_API_JSON_CONTRACT(std::vector<OptimizationParameterDto>, "List<OptimizationParameterDto>");

}  // namespace tavlin
