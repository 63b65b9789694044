#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"

namespace tavlin {

// One market of the background worker's scan set.
class DiscoveryScanTarget {
public:
    std::int32_t TickerId = 0;
    std::optional<std::string> Symbol = std::string();
    TavlinExchange Exchange = TavlinExchange::Binance;
    TavlinMarket Market = TavlinMarket::Spot;
};

}  // namespace tavlin
