#pragma once

#include "api_contracts/json/ApiJsonContract.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// Inside a candle the timeframe travels as an object: {"value":"4h","isCalendarBased":false,
// "displayName":"4 Hours"}. Reading takes "value" alone and keeps the code exactly as given.
TAVLIN_API_JSON_CONTRACT(TavlinTimeframe, "TavlinTimeframe");

}  // namespace tavlin
