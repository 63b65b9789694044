#pragma once

#include <memory>
#include <string>

#include "backtesting/strategy/model/Strategy.h"
#include "core/market/TavlinMarket.h"

namespace tavlin {

// An example strategy new users find in their library, with the market it is shown on.
struct StarterStrategy {
    std::string Id;
    std::string Name;
    std::string Description;
    std::string Symbol;
    std::string Timeframe;                             // a timeframe code
    std::shared_ptr<const tavlin::Strategy> Strategy;  // shared; callers only read it
    TavlinMarket Market = TavlinMarket::Spot;

    // The strategy is compared by reference.
    bool operator==(const StarterStrategy&) const = default;
};

}  // namespace tavlin
