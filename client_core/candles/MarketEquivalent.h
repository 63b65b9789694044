#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_contracts/market/TickerDto.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"

namespace tavlin {

// The same coin on another market: the window switches to it when the chosen market is not available.
struct MarketEquivalent {
    // The symbol trimmed and upper-cased without its quote suffix ("ETHFDUSD" -> "ETH"); a symbol that
    // is nothing but a suffix is returned whole.
    static std::string BaseAsset(std::string_view symbol);
    // The active ticker of that base asset and market, on the preferred exchange first, then by quote
    // (USD, USDT, USDC, anything else), keeping list order among equals.
    static std::optional<TickerDto> Find(const std::vector<TickerDto>& tickers, std::string_view baseAsset,
                                         TavlinMarket market, TavlinExchange preferredExchange);
};

}  // namespace tavlin
