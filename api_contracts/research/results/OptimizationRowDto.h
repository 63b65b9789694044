#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/IRankedMetrics.h"

namespace tavlin {

// One combination of swept values and the figures of the run with them.
class OptimizationRowDto : public IRankedMetrics {
public:
    // One value per swept parameter, in the order of the request's Parameters.
    std::optional<std::vector<double>> ParameterValues = std::vector<double>();
    std::optional<std::vector<std::string>> FormattedValues = std::vector<std::string>();
};

TAVLIN_API_JSON_CONTRACT(OptimizationRowDto, "OptimizationRowDto");
TAVLIN_API_JSON_CONTRACT(std::vector<OptimizationRowDto>, "List<OptimizationRowDto>");

}  // namespace tavlin
