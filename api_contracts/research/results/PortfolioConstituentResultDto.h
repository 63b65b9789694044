/*
 * Records one constituent's capital, allocation, return and contribution, with figures at zero
 * until filled in; the list contract covers the form in which PortfolioJobResult holds these
 * records.
 */
#pragma once

#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// One constituent's share of a portfolio result.
class PortfolioConstituentResultDto {
public:
    std::string Id;
    std::string Label;
    double AllocatedCapital = 0;
    double AllocationPercent = 0;
    double SliceReturn = 0;
    double DollarContribution = 0;
};

TAVLIN_API_JSON_CONTRACT(PortfolioConstituentResultDto, "PortfolioConstituentResultDto");
TAVLIN_API_JSON_CONTRACT(std::vector<PortfolioConstituentResultDto>, "List<PortfolioConstituentResultDto>");

}  // namespace tavlin
