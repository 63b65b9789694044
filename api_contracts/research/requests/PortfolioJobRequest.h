#pragma once

#include <optional>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/requests/PortfolioConstituentDto.h"
#include "api_contracts/research/requests/ResearchJobRequest.h"

namespace tavlin {

// Request of a "portfolio" job: several strategies, each on its own market, sharing one capital.
class PortfolioJobRequest : public ResearchJobRequest {
public:
    double TotalCapital = 10000.0;
    std::optional<std::vector<PortfolioConstituentDto>> Constituents = std::vector<PortfolioConstituentDto>();
};

TAVLIN_API_JSON_CONTRACT(PortfolioJobRequest, "PortfolioJobRequest");

}  // namespace tavlin
