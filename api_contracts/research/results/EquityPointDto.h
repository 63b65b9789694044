#pragma once

#include <cstdint>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"
#include "core/time/DateTime.h"

namespace tavlin {

// One point of an equity curve.
class EquityPointDto {
public:
    DateTime Time;
    double Equity = 0;
};

TAVLIN_API_JSON_CONTRACT(EquityPointDto, "EquityPointDto");
TAVLIN_API_JSON_CONTRACT(std::vector<EquityPointDto>, "List<EquityPointDto>");

}  // namespace tavlin
