#pragma once

#include <unordered_map>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/results/BacktestResult.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

class IntrabarCandles;
class Strategy;

// The engine call of a window run, kept apart so that the window's code need not see the engine's
// candle-list type beside the candle loader's of the same name.
struct StrategyEngine {
    using TimeframeCandles = std::unordered_map<TavlinTimeframe, std::vector<CandleDto>>;

    // Runs the strategy over the chart's candles with the other timeframes' and the finer candles (either
    // may be missing); the engine's errors propagate.
    static BacktestResult Run(const std::vector<CandleDto>& candles, const TimeframeCandles* other,
                              const IntrabarCandles* intrabar, const Strategy& strategy);
};

}  // namespace tavlin
