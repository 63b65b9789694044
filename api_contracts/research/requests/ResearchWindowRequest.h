#pragma once

#include <string>

#include "api_contracts/research/requests/ResearchJobRequest.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The strategy, market and candle window that a single-strategy research run works on. Its members
// travel after those of the derived request.
class ResearchWindowRequest : public ResearchJobRequest {
public:
    std::string StrategyJson;  // the whole strategy document as one string
    std::string Exchange;      // wire name, "binance"
    std::string Symbol;
    std::string Market;  // declared name, "Spot", not the wire name
    std::string Timeframe;
    DateTime WindowStart;
    DateTime WindowEnd;
    std::string Target = "TotalReturn";  // an OptimizationTarget member name

protected:
    ResearchWindowRequest() = default;
};

}  // namespace tavlin
