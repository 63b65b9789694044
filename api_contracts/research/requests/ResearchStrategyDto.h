#pragma once

#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// A saved strategy sent to a research job, each on its own market.
class ResearchStrategyDto {
public:
    std::string Id;
    std::string Name;
    std::string StrategyJson;
    std::string Exchange;  // wire name
    std::string Symbol;
    std::string Market;  // declared name
    std::string Timeframe;
};

TAVLIN_API_JSON_CONTRACT(ResearchStrategyDto, "ResearchStrategyDto");
TAVLIN_API_JSON_CONTRACT(std::vector<ResearchStrategyDto>, "List<ResearchStrategyDto>");

}  // namespace tavlin
