#pragma once

#include <optional>
#include <string>

#include "api_contracts/market/TickerDto.h"

namespace tavlin::testing {

// A ticker as the server lists it, with wire names; active and with an inception date unless told.
inline TickerDto Ticker(int id, std::string symbol, std::string exchange = "kraken", std::string market = "spot",
                        bool active = true, bool dated = true, std::optional<std::string> base = std::nullopt) {
    TickerDto ticker;
    ticker.TickerId = id;
    ticker.Symbol = std::move(symbol);
    ticker.ExchangeName = std::move(exchange);
    ticker.MarketType = std::move(market);
    ticker.IsActive = active;
    if (dated) ticker.InceptionDate = DateTime::Utc(2017, 1, 1);
    ticker.BaseAsset = std::move(base);
    return ticker;
}

}  // namespace tavlin::testing
