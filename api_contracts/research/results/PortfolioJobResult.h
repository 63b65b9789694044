#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/research/results/EquityPointDto.h"
#include "api_contracts/research/results/PortfolioConstituentResultDto.h"

namespace tavlin {

// Result of a "portfolio" job. It carries some of the ranked figures but is not ranked with them.
class PortfolioJobResult {
public:
    double InitialCapital = 0;
    double FinalCapital = 0;
    double FreeCapital = 0;  // the part given to no constituent
    double TotalReturn = 0;
    double SharpeRatio = 0;
    double SortinoRatio = 0;
    double MaxDrawdown = 0;
    double WinRate = 0;
    std::int32_t TotalTrades = 0;
    std::optional<std::vector<EquityPointDto>> EquityCurve = std::vector<EquityPointDto>();
    std::optional<std::vector<PortfolioConstituentResultDto>> Constituents =
        std::vector<PortfolioConstituentResultDto>();
    // The constituents left out because the server had no candles for them.
    std::optional<std::vector<std::string>> Skipped = std::vector<std::string>();
};

TAVLIN_API_JSON_CONTRACT(PortfolioJobResult, "PortfolioJobResult");

}  // namespace tavlin
