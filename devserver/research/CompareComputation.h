#pragma once

#include <functional>
#include <string>
#include <vector>

#include "api_contracts/research/results/CompareJobResult.h"

namespace tavlin {
class CandleDto;
class CompareJobRequest;
class ResearchStrategyDto;
}  // namespace tavlin

namespace tavlin::devserver {

// A comparison: every strategy of the request run by the engine on its own market and timeframe over the
// request's window, the window's own strategy as the current entry when the request includes it. Each
// entry's normalised returns are the run's equity over its initial capital less one, one value per bar.
class CompareComputation {
public:
    // The candles a strategy runs on: its exchange (wire name), symbol, market (member name) and
    // timeframe, over the request's window.
    using CandlesOf = std::function<std::vector<CandleDto>(const std::string& exchange, const std::string& symbol,
                                                           const std::string& market, const std::string& timeframe)>;

    // Entries in request order. A strategy whose document can't be read (one saved by a newer version,
    // say) fails the whole comparison with a text that names it; so does a market without candles.
    static CompareJobResult Run(const CompareJobRequest& request, const CandlesOf& candlesOf);

    // One entry: the strategy document run over the candles.
    static CompareEntryDto Entry(const std::string& id, const std::string& name, const std::string& strategyJson,
                                 const std::vector<CandleDto>& candles);
};

}  // namespace tavlin::devserver
