#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/IRankedMetrics.h"

namespace tavlin {

// One candidate condition and the figures of the strategy with it in the searched group.
class ConditionSearchRowDto : public IRankedMetrics {
public:
    std::int32_t CandidateIndex = 0;  // identifies the row
    std::string DisplayText;
    std::string IndicatorName;
    std::string ConditionJson;  // a condition object, ready for the group named by the request's Slot
};

TAVLIN_API_JSON_CONTRACT(ConditionSearchRowDto, "ConditionSearchRowDto");
TAVLIN_API_JSON_CONTRACT(std::vector<ConditionSearchRowDto>, "List<ConditionSearchRowDto>");

}  // namespace tavlin
