#pragma once

#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/requests/ResearchStrategyDto.h"

namespace tavlin {

// One strategy of a portfolio with its share of the portfolio's capital.
class PortfolioConstituentDto : public ResearchStrategyDto {
public:
    double AllocationPercent = 0;  // of PortfolioJobRequest::TotalCapital, 25 meaning a quarter
};

TAVLIN_API_JSON_CONTRACT(PortfolioConstituentDto, "PortfolioConstituentDto");
TAVLIN_API_JSON_CONTRACT(std::vector<PortfolioConstituentDto>, "List<PortfolioConstituentDto>");

}  // namespace tavlin
