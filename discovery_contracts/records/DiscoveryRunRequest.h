/*
 * Carries the inputs of a search as plain public values. A default object describes a Binance spot
 * market on the 1h timeframe, so a caller overwrites just what differs.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/time/DateTime.h"
#include "discovery_contracts/records/DiscoveryThoroughness.h"

namespace tavlin {

// The parameters of one discovery run on one market and timeframe: the body of a run start.
class DiscoveryRunRequest {
public:
    std::int32_t TickerId = 0;
    std::optional<std::string> Symbol = std::string();
    TavlinExchange Exchange = TavlinExchange::Binance;
    TavlinMarket Market = TavlinMarket::Spot;
    std::optional<std::string> Timeframe = std::string("1h");
    std::int32_t MaxEntryConditions = 2;
    DiscoveryThoroughness Thoroughness = DiscoveryThoroughness::Standard;
    double TimeLimitSeconds = 0;
    // These four bounds are written in percent, so 2 is 2 %, whereas TrainFraction below is a
    // fraction of one (0.7).
    double StopLossMinPct = 2;
    double StopLossMaxPct = 20;
    double TakeProfitMinPct = 3;
    double TakeProfitMaxPct = 40;
    std::int32_t Budget = 0;
    double TrainFraction = 0.7;
    std::int32_t TopN = 10;
    std::optional<std::string> Objective = std::string("TavlinScore");
    // Empty differs from a default DateTime: it says that no bound was given.
    std::optional<DateTime> WindowStart;
    std::optional<DateTime> WindowEnd;
};

}  // namespace tavlin
