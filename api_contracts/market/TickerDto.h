#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "core/time/DateTime.h"

namespace tavlin {

// One tradable pair of the ticker lists.
class TickerDto {
public:
    std::int32_t TickerId = 0;
    std::string Symbol;
    std::string ExchangeName;  // the candle library keys pairs by it in lower case
    std::string MarketType;
    std::optional<std::string> BaseAsset;
    std::optional<std::string> QuoteAsset;
    bool IsActive = false;
    std::optional<DateTime> InceptionDate;  // when the pair's history begins, when known

    bool operator==(const TickerDto&) const = default;
};

TAVLIN_API_JSON_CONTRACT(TickerDto, "TickerDto");
TAVLIN_API_JSON_CONTRACT(std::vector<TickerDto>, "List<TickerDto>");

}  // namespace tavlin
