#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/ResearchMetricsDto.h"

namespace tavlin {

// One strategy of a comparison.
class CompareEntryDto {
public:
    std::string Id;  // the Id of the requested ResearchStrategyDto
    std::string Name;
    std::optional<ResearchMetricsDto> Metrics = ResearchMetricsDto();
    // Cumulative return along the window, in time order: the line of the comparison chart.
    std::optional<std::vector<double>> NormReturns = std::vector<double>();
};

TAVLIN_API_JSON_CONTRACT(CompareEntryDto, "CompareEntryDto");
TAVLIN_API_JSON_CONTRACT(std::vector<CompareEntryDto>, "List<CompareEntryDto>");

}  // namespace tavlin
