#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/time/DateTime.h"
#include "discovery_contracts/records/RobustnessVerdict.h"
#include "discovery_contracts/records/WalkForwardVerdict.h"

namespace tavlin {

// One strategy a discovery run found, with its test figures. Returns, drawdown and the robustness
// returns are fractions (0.05 is 5 %); the scores are whole numbers of the objective.
class DiscoveryResultDto {
public:
    // Gives the result a fresh identity (RandomUuidV4).
    DiscoveryResultDto();

    std::optional<std::string> Id;
    std::optional<std::string> RunId = std::string();
    std::int32_t Rank = 0;
    std::int32_t TickerId = 0;
    std::optional<std::string> Symbol = std::string();
    TavlinExchange Exchange = TavlinExchange::Binance;
    TavlinMarket Market = TavlinMarket::Spot;
    std::optional<std::string> Timeframe = std::string("1h");
    // A strategy document, carried as JSON text inside a JSON string.
    std::optional<std::string> StrategyJson = std::string();
    std::optional<std::string> SummaryText = std::string();
    std::int32_t InSampleScore = 0;
    std::int32_t OutOfSampleScore = 0;
    WalkForwardVerdict Verdict = WalkForwardVerdict::Pass;
    std::optional<std::string> Objective = std::string("TavlinScore");
    std::int32_t FoldsPassed = 0;
    std::int32_t FoldsTotal = 0;
    double LockboxReturn = 0;
    double LockboxAlpha = 0;
    std::int32_t LockboxTrades = 0;
    double TotalReturn = 0;
    double SharpeRatio = 0;
    double SortinoRatio = 0;
    double MaxDrawdown = 0;  // readers use its magnitude
    double WinRate = 0;
    std::int32_t TotalTrades = 0;
    double InSampleReturn = 0;
    double BuyHoldReturn = 0;
    double BuyHoldSharpe = 0;
    tavlin::RobustnessVerdict RobustnessVerdict = RobustnessVerdict::Insufficient;
    double RobustnessMedianReturn = 0;
    double RobustnessBestReturn = 0;
    double RobustnessWorstReturn = 0;
    std::int32_t RobustnessSamples = 0;
    std::int32_t EvaluationsRun = 0;
    double ElapsedSeconds = 0;
    DateTime FoundAtUtc;  // the minimum date-time until the service says
};

// A random (version 4) UUID: 32 lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12.
std::string RandomUuidV4();

}  // namespace tavlin
