#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/ResearchMetricsDto.h"
#include "core/time/DateTime.h"

namespace tavlin {

// Result of a "walk-forward" job: the winner picked on the training part and its figures on both parts.
class WalkForwardJobResult {
public:
    std::optional<std::vector<std::string>> ParameterDisplayNames = std::vector<std::string>();
    std::optional<std::vector<double>> BestParameterValues = std::vector<double>();
    std::optional<std::vector<std::string>> BestFormattedValues = std::vector<std::string>();
    std::optional<ResearchMetricsDto> InSample = ResearchMetricsDto();
    std::optional<ResearchMetricsDto> OutOfSample = ResearchMetricsDto();
    DateTime TrainStart;
    DateTime TrainEnd;
    std::int32_t TrainBarCount = 0;
    DateTime TestStart;
    DateTime TestEnd;
    std::int32_t TestBarCount = 0;
};

TAVLIN_API_JSON_CONTRACT(WalkForwardJobResult, "WalkForwardJobResult");

}  // namespace tavlin
